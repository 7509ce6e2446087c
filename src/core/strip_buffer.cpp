#include "strip_buffer.h"

namespace tst {

StripBuffer::StripBuffer(const PictureGeometry& geometry, PixelOrder order)
    : geometry_(geometry),
      order_(order),
      path_(fastestDecodePath()),
      raw_(static_cast<std::size_t>(geometry.stripBytes) + kStripPadding) {}

void StripBuffer::decodeInto(std::size_t available, uint8_t* out, std::size_t stride) {
  decodeStripBytes(path_, raw_.data(), available < rawBytes() ? available : rawBytes(),
                   geometry_.width, geometry_.tileSize, StripOutput{out, stride, order_});
}

void StripBuffer::decode(std::size_t available) {
  if (lines_.empty())
    lines_.resize(geometry_.lineBytes() * static_cast<std::size_t>(geometry_.tileSize));
  decodeInto(available, lines_.data(), geometry_.lineBytes());
}

}  // namespace tst
