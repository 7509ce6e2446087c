#include "strip_buffer.h"

namespace tst {

namespace {

constexpr std::size_t kCacheLine = 64;

std::size_t roundUp(std::size_t bytes) {
  return (bytes + kCacheLine - 1) / kCacheLine * kCacheLine;
}

}  // namespace

StripBuffer::StripBuffer(const PictureGeometry& geometry, bool keepsLines)
    : geometry_(geometry),
      path_(fastestDecodePath()),
      linesAt_(roundUp(static_cast<std::size_t>(geometry.stripBytes) + kStripPadding)),
      storage_(keepsLines
                   ? linesAt_ + geometry.lineBytes() * static_cast<std::size_t>(geometry.tileSize)
                   : static_cast<std::size_t>(geometry.stripBytes) + kStripPadding) {}

void StripBuffer::decodeInto(std::size_t available, uint8_t* out, std::size_t stride) {
  decodeStripBytes(path_, storage_.data(), available < rawBytes() ? available : rawBytes(),
                   geometry_.width, geometry_.tileSize, out, stride);
}

const uint8_t* StripBuffer::decode(std::size_t available) {
  decodeInto(available, lines(), geometry_.lineBytes());
  return lines();
}

}  // namespace tst
