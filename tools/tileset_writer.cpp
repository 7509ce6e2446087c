#include "tileset_writer.h"

#include <cstdio>

namespace tilesets {

Bytes header(int16_t version, int16_t tileCount, int16_t tileType) {
  Bytes out;
  for (int16_t value : {version, tileCount, tileType}) {
    const auto bits = static_cast<uint16_t>(value);
    out.push_back(static_cast<uint8_t>(bits & 0xFF));
    out.push_back(static_cast<uint8_t>(bits >> 8));
  }
  return out;
}

int tileSizeOf(int16_t tileType) {
  return tileType % 2 == 1 ? 32 : 16;
}

std::size_t pixelOffset(int tileSize, int tile, int x, int y) {
  return 6 + 3 * (static_cast<std::size_t>(tile) * tileSize * tileSize +
                  static_cast<std::size_t>(x) * tileSize + y);
}

Bytes draw(int16_t tileCount, int16_t tileType, int tilesStored, const Painter& colour) {
  const int size = tileSizeOf(tileType);
  Bytes out = header(20, tileCount, tileType);
  out.resize(pixelOffset(size, tilesStored, 0, 0));
  for (int t = 0; t < tilesStored; ++t) {
    for (int x = 0; x < size; ++x) {
      for (int y = 0; y < size; ++y) {
        const Rgb c = colour(t, x, y);
        uint8_t* at = &out[pixelOffset(size, t, x, y)];
        at[0] = c.r;
        at[1] = c.g;
        at[2] = c.b;
      }
    }
  }
  return out;
}

bool save(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace tilesets
