#include "tileset_header.h"

namespace tst {
namespace {

int16_t readInt16LE(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void writeInt16LE(int16_t value, uint8_t* p) {
  const auto bits = static_cast<uint16_t>(value);
  p[0] = static_cast<uint8_t>(bits & 0xFF);
  p[1] = static_cast<uint8_t>(bits >> 8);
}

}  // namespace

TilesetHeader parseHeader(const uint8_t* bytes) {
  return {readInt16LE(bytes + kVersionAt), readInt16LE(bytes + kTileCountAt),
          readInt16LE(bytes + kTileTypeAt)};
}

void writeHeader(const TilesetHeader& header, uint8_t* bytes) {
  writeInt16LE(header.version, bytes + kVersionAt);
  writeInt16LE(header.tileCount, bytes + kTileCountAt);
  writeInt16LE(header.tileType, bytes + kTileTypeAt);
}

int32_t tileSizeForType(int32_t tileType) {
  if (tileType < kFirstTileType || tileType > kLastTileType) return 0;
  return tileType % 2 == 1 ? kLargeTile : kSmallTile;
}

}  // namespace tst
