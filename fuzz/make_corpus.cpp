// Writes the fuzzers' seed inputs: valid tilesets of every tile type, files
// cut inside the header, inside a pixel and before whole rows, bad headers,
// a few writer argument blocks, and PNGs sound and hostile for the PNG
// reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "crafted_pngs.h"
#include "tileset_writer.h"

namespace {

using tilesets::Bytes;
using tilesets::header;

Bytes tileset(int16_t count, int16_t type, int tiles) {
  const int edge = tilesets::tileSizeOf(type);
  return tilesets::draw(count, type, tiles, [edge](int t, int x, int y) {
    // Some pixels are the key colour, most are not.
    const std::size_t i = (static_cast<std::size_t>(t) * edge + x) * edge + y;
    if (i % 5 == 0) return tilesets::Rgb{0, 1, 2};
    return tilesets::Rgb{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i >> 3), 200};
  });
}

bool save(const std::string& dir, const std::string& name, const Bytes& bytes) {
  return tilesets::save(dir + "/" + name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: make_corpus READER_DIR WRITER_DIR [STREAM_DIR [PNG_DIR]]\n");
    return 2;
  }
  const std::string reader = argv[1], writer = argv[2];
  bool ok = true;
  for (int16_t type = 1; type <= 6; ++type) {
    const std::string t = std::to_string(type);
    ok &= save(reader, "type" + t + "-one", tileset(1, type, 1));
    ok &= save(reader, "type" + t + "-ten", tileset(10, type, 10));
  }
  Bytes cutInPixel = tileset(3, 2, 3);
  cutInPixel.resize(cutInPixel.size() - 200);
  ok &= save(reader, "cut-inside-pixel", cutInPixel);
  ok &= save(reader, "cut-before-rows", tileset(40, 2, 2));
  ok &= save(reader, "header-only-largest", header(20, 32767, 1));
  ok &= save(reader, "extra-tiles", tileset(10, 1, 14));
  for (std::size_t n = 0; n < 6; ++n)
    ok &= save(reader, "short-" + std::to_string(n), Bytes(n, 20));
  ok &= save(reader, "version-19", header(19, 1, 1));
  ok &= save(reader, "type-0", header(20, 1, 0));
  ok &= save(reader, "count-negative", header(20, -3, 1));

  ok &= save(writer, "vga", {0x80, 2, 0, 0, 0xE0, 1, 0, 0, 24, 0, 0, 0, 96, 0, 0, 0, 12, 0, 0, 0});
  ok &= save(writer, "short-label", {1, 0, 0, 0, 1, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0});
  ok &= save(writer, "negative-label",
             {1, 0, 0, 0, 1, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  if (argc >= 4) {
    // The streaming loaders' seeds: the reader's files behind two bytes that
    // choose the callbacks and the chunk sizes.
    const Bytes seeds[] = {tileset(1, 1, 1),  tileset(10, 2, 10),   tileset(19, 5, 12),
                           tileset(40, 2, 2), header(20, 32767, 1), header(19, 1, 1),
                           Bytes(3, 20)};
    const uint8_t choices[][2] = {{0, 0}, {0, 7}, {1, 3}, {2, 200}, {4, 1}};
    int n = 0;
    for (const Bytes& seed : seeds) {
      for (const auto& choice : choices) {
        // Sized first, then filled: GCC 12's -Warray-bounds misreads an
        // insert after a two-byte initialiser.
        Bytes file(2 + seed.size());
        file[0] = choice[0];
        file[1] = choice[1];
        std::copy(seed.begin(), seed.end(), file.begin() + 2);
        ok &= save(argv[3], "stream-" + std::to_string(n++), file);
      }
    }
  }
  if (argc == 5) {
    // A bomb that inflates to a megabyte keeps the seed small.
    for (const std::vector<crafted::Png>& pngs :
         {crafted::soundPngs(), crafted::hostilePngs(std::size_t{1} << 20)}) {
      for (const crafted::Png& png : pngs) ok &= save(argv[4], png.name + ".png", png.bytes);
    }
  }
  if (!ok) {
    std::fprintf(stderr, "make_corpus: cannot write the seed files\n");
    return 1;
  }
  return 0;
}
