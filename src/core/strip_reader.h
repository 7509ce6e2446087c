// A picture's strips read by offset, for front ends that serve lines in any
// order (the plug-in's host asks line by line, WIC by rectangle): one strip
// held at a time, read with one read where the source allows, decoded whole.
// The picture is the input as measured: bytes it never held are the key
// colour, and bytes it gained since are never read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture_geometry.h"
#include "random_access_source.h"
#include "strip_buffer.h"

namespace tst {

class StripReader {
 public:
  // Throws std::bad_alloc when the strip buffer cannot be had.
  StripReader(const PictureGeometry& geometry, int64_t inputSize);

  const PictureGeometry& geometry() const { return strip_.geometry(); }

  // Makes strip `index` the one held, read and decoded, unless it is held
  // already. False, holding none, when the source fails or yields fewer
  // bytes than the input held when it was measured (it shrank).
  bool hold(RandomAccessSource& source, int64_t index);
  // Line `row` (0 to tileSize - 1) of the strip held.
  const uint8_t* line(int32_t row) const { return strip_.line(row); }

  // Reads strip `index` and decodes it straight into `out`, tileSize lines
  // `stride` bytes apart; afterwards no strip is held. False as for hold().
  bool decodeInto(RandomAccessSource& source, int64_t index, uint8_t* out, std::size_t stride);

 private:
  // Reads the bytes the input holds of strip `index` into the raw buffer;
  // how many, or false.
  bool read(RandomAccessSource& source, int64_t index, std::size_t& available);

  StripBuffer strip_;
  int64_t inputSize_;
  int64_t held_ = -1;  // the strip held, or -1
};

}  // namespace tst
