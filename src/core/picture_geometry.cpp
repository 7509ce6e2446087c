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

}  // namespace tst
