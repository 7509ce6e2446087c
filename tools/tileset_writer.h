// Writing tileset files, for the tests' fixtures, the fuzzers' seeds and the
// bundled sample alike: one place that knows the layout from the writing
// side, independent of the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tilesets {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t r, g, b;
};

// The three little-endian 16-bit fields.
Bytes header(int16_t version, int16_t tileCount, int16_t tileType);

// The tile edge a type gives: 32 for odd types, 16 for even ones.
int tileSizeOf(int16_t tileType);

// File offset of pixel (x, y) of tile t: tiles stored column by column.
std::size_t pixelOffset(int tileSize, int tile, int x, int y);

// A version-20 file whose header says `tileCount` tiles of `tileType`, and
// which holds `tilesStored` whole tiles, pixel (x, y) of tile t coloured
// colour(t, x, y).
using Painter = std::function<Rgb(int tile, int x, int y)>;
Bytes draw(int16_t tileCount, int16_t tileType, int tilesStored, const Painter& colour);

// Writes the file whole, or leaves nothing; false when it cannot.
bool save(const std::string& path, const Bytes& bytes);

}  // namespace tilesets
