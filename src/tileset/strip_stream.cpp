#include "strip_stream.h"

#include <cstring>

namespace tst {

StripStream::StripStream(const PictureGeometry& geometry)
    : geometry_(geometry),
      path_(fastestDecodePath()),
      raw_(static_cast<std::size_t>(geometry.stripBytes) + kStripPadding) {}

std::size_t StripStream::roomLeft() const {
  if (finished()) return 0;
  return static_cast<std::size_t>(geometry_.stripBytes) - gathered_;
}

void StripStream::advance(std::size_t bytes) {
  gathered_ += bytes < roomLeft() ? bytes : roomLeft();
}

std::size_t StripStream::take(const uint8_t* data, std::size_t size) {
  const std::size_t taken = size < roomLeft() ? size : roomLeft();
  if (taken > 0) std::memcpy(room(), data, taken);
  gathered_ += taken;
  return taken;
}

void StripStream::decodeInto(uint8_t* lines, std::size_t stride) {
  if (finished()) return;
  decodeStripBytes(path_, raw_.data(), gathered_, geometry_.width, geometry_.tileSize, lines,
                   stride);
  gathered_ = 0;
  ++strip_;
}

}  // namespace tst
