#include "library_calls.h"

#include <algorithm>
#include <cstring>

namespace library {

long Stream::read(void* user, void* buffer, std::size_t size) {
  Stream& s = *static_cast<Stream*>(user);
  if (s.at >= s.failAt) return s.failWith;
  std::size_t n = std::min({size, s.chunk, s.bytes->size() - s.at, s.failAt - s.at});
  std::memcpy(buffer, s.bytes->data() + s.at, n);
  s.at += n;
  return static_cast<long>(n);
}

Picture decodeWhole(bft_decoder* decoder, int format) {
  Picture p;
  p.error = bft_get_info(decoder, &p.info);
  if (p.error != BFT_OK) return p;
  const std::size_t line = 4 * static_cast<std::size_t>(p.info.width);
  p.pixels.assign(line * static_cast<std::size_t>(p.info.height), 0);
  p.error = bft_decode_image(decoder, p.pixels.data(), p.pixels.size(), line, format);
  return p;
}

Picture decodeBuffer(const fixture::Bytes& file, int format) {
  const Decoder decoder;
  bft_set_buffer(decoder, file.data(), file.size());
  return decodeWhole(decoder, format);
}

std::vector<uint8_t> swapRedBlue(std::vector<uint8_t> pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  return pixels;
}

}  // namespace library
