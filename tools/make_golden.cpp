// Writes the tilesets of the golden pairs in tests/golden/: small files with
// the key colour, short ends and extra bytes, whose PNGs, once checked by
// eye and against the tests' model, are committed beside them and never
// regenerated with the decoder they test.
#include <cstdio>
#include <string>

#include "tileset_writer.h"

namespace {

using tilesets::Bytes;
using tilesets::Rgb;

// Colours that tell tile, column and row apart, with the key colour in a
// diagonal stripe and near-keys (one byte off) beside it.
Rgb striped(int tile, int x, int y) {
  if ((x + y + tile) % 7 == 0) return {0, 1, 2};
  if ((x + y + tile) % 7 == 1) return {0, 1, 3};
  return {static_cast<uint8_t>(40 + tile * 9), static_cast<uint8_t>(x * 7),
          static_cast<uint8_t>(255 - y * 5)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_golden FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  Bytes cut = tilesets::draw(10, 2, 10, striped);
  cut.resize(tilesets::pixelOffset(16, 6, 9, 4) + 1);  // inside a pixel of tile 6
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {
      {"one-small-tile.tst", tilesets::draw(1, 4, 1, striped)},
      {"ten-small-tiles-cut.tst", cut},
      {"eleven-tiles-of-type-5-and-one-more.tst", tilesets::draw(11, 5, 12, striped)},
  };
  for (const auto& file : files) {
    if (!tilesets::save(folder + "/" + file.name, file.bytes)) {
      std::fprintf(stderr, "make_golden: cannot write %s/%s\n", folder.c_str(), file.name);
      return 1;
    }
  }
  return 0;
}
