// One strip (one picture row of tiles) on its way from input bytes to
// picture lines: room for its raw bytes, and optionally for its decoded
// lines. Every front end decodes through it, so the end-of-input rule lives
// here alone: raw bytes the input never gave are the key colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture_geometry.h"
#include "strip_decoder.h"

namespace tst {

class StripBuffer {
 public:
  // Allocates room for one strip's raw bytes and, with `keepsLines`, for its
  // tileSize decoded lines. Throws std::bad_alloc when memory runs out.
  StripBuffer(const PictureGeometry& geometry, bool keepsLines);

  const PictureGeometry& geometry() const { return geometry_; }
  uint8_t* raw() { return storage_.data(); }
  std::size_t rawBytes() const { return static_cast<std::size_t>(geometry_.stripBytes); }

  // Decodes the strip of which the input gave the first `available` raw
  // bytes (0 up to rawBytes()) into tileSize lines `stride` bytes apart.
  // Every byte past them is taken as the key colour's byte at that place in
  // its pixel: pixels wholly past the end of the input are transparent, and
  // a pixel the end cuts keeps the bytes it has.
  void decodeInto(std::size_t available, uint8_t* out, std::size_t stride);

  // The same into the buffer's own lines (it must keep lines); returns the
  // first, the others following lineBytes() apart.
  const uint8_t* decode(std::size_t available);
  const uint8_t* line(int32_t row) const {
    return lines() + static_cast<std::size_t>(row) * geometry_.lineBytes();
  }

 private:
  uint8_t* lines() { return storage_.data() + linesAt_; }
  const uint8_t* lines() const { return storage_.data() + linesAt_; }

  PictureGeometry geometry_;
  DecodePath path_;  // asked of the processor once per strip buffer
  // One block: the raw strip, the decoder's padding, then the decoded lines
  // from the next multiple of 64 bytes on, apart from the raw bytes' lines.
  std::size_t linesAt_;
  std::vector<uint8_t> storage_;
};

}  // namespace tst
