// How a tileset's tiles are laid out as one picture, and where each strip
// (one picture row of tiles) lies in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tileset_header.h"

namespace tst {

constexpr int32_t kTilesPerRow = 9;
constexpr int32_t kMaxWidth = 288;
constexpr int32_t kBytesPerFilePixel = 3;
constexpr int32_t kBytesPerPicturePixel = 4;

struct PictureGeometry {
  int32_t tileSize;    // 32 or 16
  int32_t width;       // pixels
  int32_t height;      // pixels, a whole number of strips
  int64_t stripBytes;  // width * tileSize * 3: the raw bytes of one strip

  int32_t strips() const { return height / tileSize; }
  std::size_t lineBytes() const { return static_cast<std::size_t>(width) * kBytesPerPicturePixel; }
};

// The picture a header describes, or nullopt when the header is not a
// tileset this reader can lay out: a version other than 20, a tile type
// outside 1 to 6, or a tile count of zero or below.
std::optional<PictureGeometry> describePicture(const TilesetHeader& header);

// The same from the first bytes of a file, however few. When there is no
// picture and `problem` is given, it receives a short sentence that says
// which field is wrong, for front ends that can show a reason.
std::optional<PictureGeometry> describeTileset(const uint8_t* bytes, std::size_t size,
                                               std::string* problem = nullptr);

// File offset of strip `stripIndex` (counted from 0).
inline int64_t stripFileOffset(int64_t stripIndex, int64_t stripBytes) {
  return static_cast<int64_t>(kHeaderSize) + stripIndex * stripBytes;
}

}  // namespace tst
