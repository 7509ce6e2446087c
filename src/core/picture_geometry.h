// How a tileset's tiles are laid out as one picture, and where each strip
// (one picture row of tiles) lies in the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format.h"

namespace tst {

// Where a tile lies in the picture: its top left pixel.
struct TilePlace {
  int32_t x = 0, y = 0;
};

struct PictureGeometry {
  int32_t tileSize = 0;    // 32 or 16
  int32_t tileCount = 0;   // as the header gives it, 1 or more
  int32_t width = 0;       // pixels
  int32_t height = 0;      // pixels, a whole number of strips
  int64_t stripBytes = 0;  // width * tileSize * 3: the raw bytes of one strip

  int32_t strips() const { return height / tileSize; }
  int32_t tilesPerStrip() const { return width / tileSize; }
  // The tile places of the picture: the counted tiles and the empty places
  // after them in the last strip.
  int32_t places() const { return strips() * tilesPerStrip(); }
  // Tile `index` (counted from 0), in reading order: strip by strip, left
  // to right.
  TilePlace tilePlace(int32_t index) const {
    return {index % tilesPerStrip() * tileSize, index / tilesPerStrip() * tileSize};
  }
  int64_t tileBytes() const { return int64_t{tileSize} * tileSize * kBytesPerFilePixel; }
  std::size_t lineBytes() const { return static_cast<std::size_t>(width) * kBytesPerPicturePixel; }
  // File offset of strip `stripIndex` (counted from 0).
  int64_t stripOffset(int64_t stripIndex) const {
    return static_cast<int64_t>(kHeaderSize) + stripIndex * stripBytes;
  }
  // The length of a file that holds every tile the header counts.
  int64_t completeFileBytes() const {
    return static_cast<int64_t>(kHeaderSize) + tileCount * tileBytes();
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

// The picture `tileCount` tiles of `tileSize` pixels make; both must be
// valid (checkHeader says when they are).
PictureGeometry layOut(int32_t tileSize, int32_t tileCount);

// What a file of `fileBytes` bytes holds of the tiles its header counts.
struct TilesetContents {
  int32_t tilesHeld = 0;   // whole tiles, at most the count
  int64_t extraBytes = 0;  // past the last counted tile
  bool complete = false;   // every counted tile is there
};
TilesetContents contentsOf(const PictureGeometry& geometry, int64_t fileBytes);

}  // namespace tst
