// One strip (one picture row of tiles) on its way from input bytes to
// picture lines: room for its raw bytes and, once asked for, for its decoded
// lines. Every decoder goes through it, so the end-of-input rule lives here
// alone: raw bytes the input never gave are the key colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture_geometry.h"
#include "strip_decoder.h"

namespace tst {

class StripBuffer {
 public:
  // Room for one strip's raw bytes. Throws std::bad_alloc, which the
  // decoders turn into their status.
  StripBuffer(const PictureGeometry& geometry, PixelOrder order);

  uint8_t* raw() { return raw_.data(); }
  std::size_t rawBytes() const { return static_cast<std::size_t>(geometry_.stripBytes); }

  // Decodes the strip of which the input gave the first `available` raw
  // bytes (0 up to rawBytes()) into tileSize lines `stride` bytes apart.
  // Every byte past them is taken as the key colour's byte at that place in
  // its pixel: pixels wholly past the end of the input are transparent, and
  // a pixel the end cuts keeps the bytes it has.
  void decodeInto(std::size_t available, uint8_t* out, std::size_t stride);

  // The same into the buffer's own lines, made at the first call (throws
  // std::bad_alloc as the constructor does).
  void decode(std::size_t available);
  const uint8_t* line(int32_t row) const {
    return lines_.data() + static_cast<std::size_t>(row) * geometry_.lineBytes();
  }

 private:
  PictureGeometry geometry_;
  PixelOrder order_;
  DecodePath path_;             // asked of the processor once per strip buffer
  std::vector<uint8_t> raw_;    // the raw strip and the decoder's padding
  std::vector<uint8_t> lines_;  // decoded lines, when asked for
};

}  // namespace tst
