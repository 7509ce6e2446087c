// How a tileset's tiles are laid out as one picture, and where each strip
// (one picture row of tiles) lies in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tileset_header.h"

namespace tst {

constexpr int32_t kTilesPerRow = 9;
constexpr int32_t kMaxWidth = 288;
constexpr int32_t kBytesPerFilePixel = 3;
constexpr int32_t kBytesPerPicturePixel = 4;

struct PictureGeometry {
  int32_t tileSize;    // 32 or 16
  int32_t tileCount;   // as the header gives it, 1 or more
  int32_t width;       // pixels
  int32_t height;      // pixels, a whole number of strips
  int64_t stripBytes;  // width * tileSize * 3: the raw bytes of one strip

  int32_t strips() const { return height / tileSize; }
  std::size_t lineBytes() const { return static_cast<std::size_t>(width) * kBytesPerPicturePixel; }
  // File offset of strip `stripIndex` (counted from 0).
  int64_t stripOffset(int64_t stripIndex) const {
    return static_cast<int64_t>(kHeaderSize) + stripIndex * stripBytes;
  }
  // How many bytes of strip `stripIndex` an input of `inputSize` bytes
  // holds: the whole strip, part of it where the input ends inside it, or
  // none where it ends before it.
  std::size_t stripBytesHeld(int64_t stripIndex, int64_t inputSize) const {
    const int64_t held = inputSize - stripOffset(stripIndex);
    if (held <= 0) return 0;
    return static_cast<std::size_t>(held < stripBytes ? held : stripBytes);
  }
};

// The picture a header lays out, or nullopt when the header is not a tileset
// this reader can lay out (see checkHeader for the reason).
std::optional<PictureGeometry> describePicture(const TilesetHeader& header);

}  // namespace tst
