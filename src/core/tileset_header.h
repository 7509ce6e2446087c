// The 6-byte header at the start of every tileset file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format.h"

namespace tst {

struct TilesetHeader {
  int16_t version;
  int16_t tileCount;
  int16_t tileType;
};

// Reads the three fields from kHeaderSize bytes.
TilesetHeader parseHeader(const uint8_t* bytes);

// Writes them, the inverse of parseHeader.
void writeHeader(const TilesetHeader& header, uint8_t* bytes);

// Tile edge length in pixels for a tile type, or 0 for a type outside 1 to 6.
int32_t tileSizeForType(int32_t tileType);

}  // namespace tst
