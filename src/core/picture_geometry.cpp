#include "picture_geometry.h"

namespace tst {

PictureGeometry layOut(int32_t tileSize, int32_t tileCount) {
  PictureGeometry g;
  g.tileSize = tileSize;
  g.tileCount = tileCount;
  g.width = tileCount <= kTilesPerRow ? tileCount * tileSize : kMaxWidth;
  g.height = (tileCount + kTilesPerRow - 1) / kTilesPerRow * tileSize;
  g.stripBytes = int64_t{g.width} * tileSize * kBytesPerFilePixel;
  return g;
}

TilesetContents contentsOf(const PictureGeometry& geometry, int64_t fileBytes) {
  TilesetContents contents;
  const int64_t tiles = (fileBytes - static_cast<int64_t>(kHeaderSize)) / geometry.tileBytes();
  contents.tilesHeld = static_cast<int32_t>(tiles < 0                    ? 0
                                            : tiles > geometry.tileCount ? geometry.tileCount
                                                                         : tiles);
  contents.complete = fileBytes >= geometry.completeFileBytes();
  if (contents.complete) contents.extraBytes = fileBytes - geometry.completeFileBytes();
  return contents;
}

}  // namespace tst
