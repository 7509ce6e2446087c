// Fuzzes the encoder on arbitrary pictures and settings. The first four
// bytes choose the tile type, the tile count and the alpha cutoff; the rest,
// repeated, are the picture's pixels, the size its type and count lay out
// (or, for some inputs, a size they do not). Besides crashes and sanitizer
// reports, a broken promise aborts the run: what the encoder makes must read
// back as the picture, transparent pixels as the key colour.
#include <cstdlib>
#include <vector>

#include "memory_source.h"
#include "tileset_decoder.h"
#include "tileset_encoder.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const int32_t type = data[0] % 8;
  const int32_t count = (data[1] | data[2] << 8) % 300;
  const tst::AlphaCutoff cutoff = data[3] % 4 == 0 ? data[3] : 0;
  const bool wrongSize = data[4] % 16 == 0;
  data += 5;
  size -= 5;
  const int32_t tileSize = tst::tileSizeForType(type);
  tst::PictureGeometry g =
      tileSize != 0 && count > 0 ? tst::layOut(tileSize, count) : tst::layOut(16, 1);
  if (wrongSize) g.height += 4;
  std::vector<uint8_t> picture(4 * static_cast<std::size_t>(g.width) * g.height);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = size == 0 ? 0 : data[i % size];
  const tst::PictureView view{picture.data(), g.width, g.height, 4 * std::size_t(g.width)};

  tst::TilesetBytes file;
  const tst::Status status = tst::encodeTileset(view, {type, count, cutoff}, file);
  require(status.isOk() == (file.size() > 0));
  if (!status.isOk()) {
    require(!tst::describe(status).empty());
    return 0;
  }
  tst::MemorySource source(file.data(), file.size());
  tst::Decoder decoder(source);
  std::vector<uint8_t> back(picture.size());
  require(decoder.decodeImage(back.data(), 4 * std::size_t(g.width)).isOk());
  for (std::size_t p = 0; p < picture.size(); p += 4) {
    if (tst::isOpaque(picture[p + 3], cutoff)) {
      require(back[p] == picture[p] && back[p + 1] == picture[p + 1] &&
              back[p + 2] == picture[p + 2] && back[p + 3] == 255);
    } else {
      require(back[p] == 0 && back[p + 1] == 1 && back[p + 2] == 2 && back[p + 3] == 0);
    }
  }
  return 0;
}
