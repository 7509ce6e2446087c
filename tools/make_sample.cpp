// Draws the bundled demo tileset: fourteen 32-pixel tiles of a small world
// (grass, water, path, walls, a tree, a fence...), with key-colour holes and
// backgrounds so that the transparency shows. With options it draws larger
// sets of the same kind of art for the benchmarks: more tiles, each a
// variation of the fourteen, in their few colours or tinted into thousands.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tileset_writer.h"

namespace {

constexpr int kTiles = 14;

struct Rgb {
  int r, g, b;
};
constexpr Rgb kKey{0, 1, 2};

int noise(int tile, int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(tile + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<int>(h & 0xFF);
}

Rgb shade(Rgb c, int amount) {
  auto clamp = [](int v) { return v < 16 ? 16 : (v > 255 ? 255 : v); };
  return {clamp(c.r + amount), clamp(c.g + amount), clamp(c.b + amount)};
}

Rgb grass(int x, int y, int seed) {
  const int n = noise(0 + 16 * seed, x, y);
  Rgb c = shade({70, 150, 60}, n / 12 - 10);
  if (n > 235) c = {50, 115, 45};  // darker blades
  return c;
}

Rgb water(int x, int y, int depth, int seed) {
  const double wave = std::sin((x + seed + 2.0 * std::sin(y * 0.4)) * 0.45 + y * 0.2);
  Rgb c = shade({40 - depth, 110 - depth, 200 - depth}, static_cast<int>(wave * 12));
  if (wave > 0.93 && (x + y) % 3 == 0) c = {200, 230, 255};
  return c;
}

Rgb path(int x, int y, int seed) {
  const int n = noise(4 + 16 * seed, x, y);
  Rgb c = shade({196, 164, 112}, n / 16 - 8);
  if (n > 245) c = {140, 120, 100};  // pebbles
  return c;
}

bool inDisc(int x, int y, double cx, double cy, double r) {
  const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
  return dx * dx + dy * dy <= r * r;
}

Rgb brick(int x, int y, int seed) {
  const int row = y / 8;
  const int offset = (row % 2) * 8;
  if (y % 8 == 7 || (x + offset) % 16 == 15) return {200, 195, 185};  // mortar
  return shade({165, 70, 50}, noise(6 + 16 * seed, x / 4, y / 4) / 20 - 6);
}

Rgb stone(int x, int y, int seed) {
  if (y % 11 == 10 || (x + (y / 11) * 5) % 13 == 12) return {90, 90, 95};
  return shade({150, 150, 155}, noise(7 + 16 * seed, x, y) / 14 - 9);
}

Rgb pixel(int tile, int x, int y, int seed) {
  switch (tile) {
    case 0:
      return grass(x, y, seed);
    case 1: {  // grass with flowers
      const int n = noise(1 + 16 * seed, x / 3, y / 3);
      if (x % 3 == 1 && y % 3 == 1 && n > 200) {
        const Rgb petals[] = {{250, 220, 60}, {245, 245, 245}, {230, 70, 90}};
        return petals[n % 3];
      }
      return grass(x, y, seed);
    }
    case 2:
      return water(x, y, 0, seed);
    case 3:
      return water(x, y, 30, seed);
    case 4:
      return path(x, y, seed);
    case 5: {  // grass meeting the path along a wavy edge
      const double edge = 14 + 3 * std::sin(y * 0.35);
      return x < edge ? grass(x, y, seed) : path(x, y, seed);
    }
    case 6:
      return brick(x, y, seed);
    case 7:
      return stone(x, y, seed);
    case 8: {  // tree on a transparent background
      if (x >= 14 && x < 18 && y >= 22) return shade({110, 70, 40}, (x % 2) * 10);
      if (inDisc(x, y, 16, 13, 12)) {
        return inDisc(x, y, 12, 9, 4) ? Rgb{90, 185, 80}
                                      : shade({40, 120, 45}, noise(8 + 16 * seed, x, y) / 10 - 12);
      }
      return kKey;
    }
    case 9:  // bush
      if (inDisc(x, y, 10, 22, 8) || inDisc(x, y, 21, 21, 9) || inDisc(x, y, 16, 16, 8)) {
        return noise(9 + 16 * seed, x, y) > 240
                   ? Rgb{220, 40, 60}
                   : shade({60, 140, 55}, noise(9 + 16 * seed, x, y) / 12 - 10);
      }
      return kKey;
    case 10:  // boulder
      if (inDisc(x, y, 16, 19, 12) && y < 30) {
        return inDisc(x, y, 12, 14, 5)
                   ? Rgb{185, 185, 190}
                   : shade({120, 120, 128}, noise(10 + 16 * seed, x, y) / 14 - 9);
      }
      return kKey;
    case 11: {  // fence: the gaps between rails and posts are holes
      const bool post = x % 16 >= 3 && x % 16 < 7;
      const bool rail = (y >= 10 && y < 14) || (y >= 20 && y < 24);
      if ((post && y >= 4) || rail) return shade({150, 105, 60}, (x + y) % 5 == 0 ? -20 : 0);
      return kKey;
    }
    case 12: {  // chest
      if (x < 4 || x >= 28 || y < 8 || y >= 28) return kKey;
      if (x >= 14 && x < 18 && y >= 15 && y < 20) return {240, 200, 60};
      if (y == 14 || x == 4 || x == 27 || y == 8 || y == 27) return {90, 55, 30};
      return shade({150, 95, 50}, (y % 4 == 0) ? -15 : 0);
    }
    default: {  // a stone wall with an open arch
      const bool arch = x >= 9 && x < 23 && (y >= 16 || inDisc(x, y, 16, 16, 7));
      return arch ? kKey : stone(x, y, seed);
    }
  }
}

// A tile's variation for the larger sets: a tint that moves every colour.
Rgb tinted(Rgb c, int variant) {
  if (c.r == kKey.r && c.g == kKey.g && c.b == kKey.b) return c;
  const auto clamp = [](int v) { return v < 16 ? 16 : (v > 255 ? 255 : v); };
  return {clamp(c.r + (variant * 37) % 41 - 20), clamp(c.g + (variant * 53) % 41 - 20),
          clamp(c.b + (variant * 71) % 41 - 20)};
}

int usage() {
  std::fprintf(stderr,
               "usage: make_sample [--tiles N] [--many-colours] OUTPUT.tst\n"
               "  (default: the bundled sample, 14 tiles)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int tiles = kTiles;
  bool manyColours = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tiles" && i + 1 < argc) {
      tiles = std::atoi(argv[++i]);
      if (tiles < 1 || tiles > 32767) return usage();
    } else if (arg == "--many-colours") {
      manyColours = true;
    } else if (path == nullptr && arg[0] != '-') {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (path == nullptr) return usage();

  // Version 20, type 1 (32-pixel tiles), then the tiles column by column.
  const tilesets::Bytes file =
      tilesets::draw(static_cast<int16_t>(tiles), 1, tiles, [manyColours](int t, int x, int y) {
        Rgb c = pixel(t % kTiles, x, y, t / kTiles);
        if (manyColours) c = tinted(c, t);
        return tilesets::Rgb{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                             static_cast<uint8_t>(c.b)};
      });
  if (!tilesets::save(path, file)) {
    std::fprintf(stderr, "make_sample: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
