// Writes the conformance corpus in tests/conformance/: one small tileset for
// each edge case of the format a reader must get right, and in refused/ the
// files a reader must turn down. The pictures beside the tilesets were made
// from them once by tst2png, checked by eye and against the tests' model, and
// committed; they are never remade by the decoder they test. The table in
// tests/conformance/README.md says what each file exercises.
//   make_conformance FOLDER   (writes FOLDER/*.tst and FOLDER/refused/*.tst)
#include <cstdio>
#include <string>
#include <vector>

#include "tileset_writer.h"

namespace {

using tilesets::Bytes;
using tilesets::Rgb;

// Tile t's own red; green grows to the right and blue downwards, so a
// picture read row by row instead of column by column shows at once. Red is
// never 0, so no pixel is the key colour.
Rgb gradient(int tile, int x, int y, int tileSize) {
  const int step = 256 / tileSize;
  return {static_cast<uint8_t>(64 + tile * 53 % 192), static_cast<uint8_t>(x * step),
          static_cast<uint8_t>(y * step)};
}

// `count` tiles of `type` in the header, `stored` whole tiles in the file.
Bytes tiles(int16_t count, int16_t type, int stored) {
  const int size = tilesets::tileSizeOf(type);
  return tilesets::draw(count, type, stored,
                        [size](int t, int x, int y) { return gradient(t, x, y, size); });
}

// The first `length` bytes of a file.
Bytes cutTo(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// `count` tiles of `type` whose file ends inside pixel (x, y) of tile t,
// holding the one or two bytes `held` of it.
Bytes cutInPixel(int16_t count, int16_t type, int t, int x, int y, const Bytes& held) {
  const std::size_t at = tilesets::pixelOffset(tilesets::tileSizeOf(type), t, x, y);
  Bytes bytes = cutTo(tiles(count, type, t + 1), at + held.size());
  for (std::size_t k = 0; k < held.size(); ++k) bytes[at + k] = held[k];
  return bytes;
}

// The key colour and its near misses (one byte off, or the key's bytes in
// another order) in bands, so only the exact key shows through.
Bytes keyAndNearMisses() {
  const Rgb colours[] = {{0, 1, 3}, {1, 1, 2}, {0, 0, 2}, {0, 1, 1}, {2, 1, 0}, {0, 2, 1}};
  return tilesets::draw(1, 2, 1, [&colours](int, int x, int y) {
    return (x + y) % 2 == 0 ? Rgb{0, 1, 2} : colours[(x / 3 + y / 8) % 6];
  });
}

// One 32-pixel tile whose first column in the file (the first 32 pixels) is
// red and whose top row is otherwise green: a reader that takes the file's
// pixels row by row draws the red along the top instead of down the left.
Bytes columnOrder() {
  return tilesets::draw(1, 1, 1, [](int, int x, int y) {
    if (x == 0) return Rgb{255, 0, 0};
    if (y == 0) return Rgb{0, 200, 0};
    return Rgb{240, 240, 240};
  });
}

// Nine 32-pixel tiles of type 1 in which every pixel byte is 24: the header
// is also a valid start of a Targa (TGA) picture, and other programs take it
// for one.
Bytes looksLikeTga() {
  return tilesets::draw(9, 1, 9, [](int, int, int) { return Rgb{24, 24, 24}; });
}

Bytes concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Tile bytes after a header the reader refuses: they do not make it a tileset.
Bytes withTiles(const Bytes& header) {
  Bytes body = tiles(2, 2, 2);
  return concat(header, Bytes(body.begin() + 6, body.end()));
}

struct CorpusFile {
  std::string name;
  Bytes bytes;
};

std::vector<CorpusFile> accepted() {
  using tilesets::header;
  return {
      {"one-tile-32", tiles(1, 1, 1)},
      {"one-tile-16", tiles(1, 2, 1)},
      {"nine-tiles-16", tiles(9, 2, 9)},
      {"ten-tiles-32", tiles(10, 1, 10)},
      {"ten-tiles-16", tiles(10, 2, 10)},
      {"eighteen-tiles-16", tiles(18, 2, 18)},
      {"nineteen-tiles-32", tiles(19, 1, 19)},
      {"nineteen-tiles-16", tiles(19, 2, 19)},
      {"count-256", tiles(256, 2, 20)},
      {"type-3", tiles(2, 3, 2)},
      {"type-4", tiles(2, 4, 2)},
      {"type-5", tiles(1, 5, 1)},
      {"type-6", tiles(10, 6, 10)},
      {"key-colour", keyAndNearMisses()},
      {"column-order", columnOrder()},
      {"header-only", header(20, 3, 1)},
      {"cut-at-a-tile-end", tiles(4, 2, 2)},
      {"cut-in-a-column", cutTo(tiles(2, 1, 2), tilesets::pixelOffset(32, 1, 10, 7))},
      {"cut-after-one-byte", cutInPixel(2, 2, 1, 5, 9, {137})},
      {"cut-after-two-bytes", cutInPixel(2, 2, 1, 5, 9, {200, 100})},
      {"cut-into-the-key", cutInPixel(2, 2, 1, 5, 9, {0, 1})},
      {"one-byte-short", cutTo(tiles(1, 1, 1), tilesets::pixelOffset(32, 1, 0, 0) - 1)},
      {"extra-tiles-shown", cutTo(tiles(10, 1, 12), tilesets::pixelOffset(32, 11, 16, 0))},
      {"extra-tiles-past-the-picture", tiles(2, 2, 3)},
      {"extra-small-tiles-second-row", tiles(10, 2, 20)},
      {"looks-like-tga", looksLikeTga()},
  };
}

std::vector<CorpusFile> refused() {
  using tilesets::header;
  const Bytes full = header(20, 2, 2);
  return {
      {"empty", {}},
      {"five-bytes", Bytes(full.begin(), full.begin() + 5)},
      {"version-19", withTiles(header(19, 2, 2))},
      {"version-21", withTiles(header(21, 2, 2))},
      {"version-276", withTiles(header(276, 2, 2))},
      {"type-0", withTiles(header(20, 2, 0))},
      {"type-7", withTiles(header(20, 2, 7))},
      {"type-257", withTiles(header(20, 2, 257))},
      {"count-0", withTiles(header(20, 0, 2))},
      {"count-minus-1", withTiles(header(20, -1, 2))},
      {"count-minus-32768", header(20, -32768, 1)},
      {"version-before-type", header(21, 0, 9)},
      {"type-before-count", header(20, 0, 9)},
  };
}

bool saveAll(const std::string& folder, const std::vector<CorpusFile>& files) {
  for (const CorpusFile& file : files) {
    const std::string path = folder + "/" + file.name + ".tst";
    if (!tilesets::save(path, file.bytes)) {
      std::fprintf(stderr, "make_conformance: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_conformance FOLDER   (FOLDER/refused must exist)\n");
    return 2;
  }
  const std::string folder = argv[1];
  return saveAll(folder, accepted()) && saveAll(folder + "/refused", refused()) ? 0 : 1;
}
