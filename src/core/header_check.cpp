#include "header_check.h"

namespace tst {

Status checkHeader(const uint8_t* bytes, std::size_t size, TilesetInfo& info) {
  if (bytes == nullptr || size < kHeaderSize) {
    return Status::tooShort(bytes == nullptr ? 0 : static_cast<int64_t>(size));
  }
  const TilesetHeader h = parseHeader(bytes);
  info.header = h;
  if (h.version != kTilesetVersion) return Status::badVersion(h.version);
  const int32_t tileSize = tileSizeForType(h.tileType);
  if (tileSize == 0) return Status::badTileType(h.tileType);
  if (h.tileCount <= 0) return Status::badTileCount(h.tileCount);
  info.geometry = layOut(tileSize, h.tileCount);
  return Status::ok();
}

}  // namespace tst
