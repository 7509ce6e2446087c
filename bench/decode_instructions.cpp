// One whole decode of the largest tileset (32767 tiles of 32 pixels, made in
// memory), through the core's decodeImage or the C library's
// bft_decode_image, into the same picture: for callgrind to count the
// instructions of each, which a shared machine's timings cannot settle.
//   valgrind --tool=callgrind --toggle-collect='*decodeOnce*' decode_instructions core|library
#include <brackenfold/tileset.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format.h"
#include "memory_source.h"
#include "picture_geometry.h"
#include "tileset_decoder.h"
#include "tileset_header.h"

namespace {

__attribute__((noinline)) bool decodeOnce(bool library, const std::vector<uint8_t>& file,
                                          std::vector<uint8_t>& picture, std::size_t stride) {
  if (!library) {
    tst::MemorySource source(file.data(), file.size());
    tst::Decoder decoder(source);
    return decoder.decodeImage(picture.data(), stride).isOk();
  }
  bft_decoder* decoder = bft_decoder_new();
  const bool ok =
      bft_set_buffer(decoder, file.data(), file.size()) == BFT_OK &&
      bft_decode_image(decoder, picture.data(), picture.size(), stride, BFT_RGBA8) == BFT_OK;
  bft_decoder_free(decoder);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 2 ? argv[1] : "";
  if (which != "core" && which != "library") {
    std::fprintf(stderr, "usage: decode_instructions core|library\n");
    return 2;
  }
  // The largest tileset: type 1 (32-pixel tiles), every tile there is.
  const tst::PictureGeometry g = tst::layOut(tst::kLargeTile, tst::kMaxTileCount);
  std::vector<uint8_t> file(static_cast<std::size_t>(g.completeFileBytes()));
  tst::writeHeader({tst::kTilesetVersion, static_cast<int16_t>(tst::kMaxTileCount), 1},
                   file.data());
  uint32_t state = 42;  // a plain generator: cheap under callgrind, outside the count
  for (std::size_t i = tst::kHeaderSize; i < file.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    file[i] = static_cast<uint8_t>(state >> 24);
  }
  const std::size_t stride = g.lineBytes();
  std::vector<uint8_t> picture(stride * static_cast<std::size_t>(g.height));
  if (!decodeOnce(which == "library", file, picture, stride)) {
    std::fprintf(stderr, "decode_instructions: the %s decode failed\n", which.c_str());
    return 1;
  }
  std::printf("%s: decoded %zu bytes into %zu\n", which.c_str(), file.size(), picture.size());
  return 0;
}
