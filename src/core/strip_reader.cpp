#include "strip_reader.h"

namespace tst {

StripReader::StripReader(const PictureGeometry& geometry, int64_t inputSize)
    : strip_(geometry, true), inputSize_(inputSize) {}

bool StripReader::read(RandomAccessSource& source, int64_t index, std::size_t& available) {
  held_ = -1;
  available = geometry().stripBytesHeld(index, inputSize_);
  const int64_t offset = geometry().stripOffset(index);
  // One read where the source gives all at once; more where it gives less.
  for (std::size_t got = 0; got < available;) {
    const std::ptrdiff_t n =
        source.readAt(offset + static_cast<int64_t>(got), strip_.raw() + got, available - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool StripReader::hold(RandomAccessSource& source, int64_t index) {
  if (index == held_) return true;
  std::size_t available = 0;
  if (!read(source, index, available)) return false;
  strip_.decode(available);
  held_ = index;
  return true;
}

bool StripReader::decodeInto(RandomAccessSource& source, int64_t index, uint8_t* out,
                             std::size_t stride) {
  std::size_t available = 0;
  if (!read(source, index, available)) return false;
  strip_.decodeInto(available, out, stride);
  return true;
}

}  // namespace tst
