// A COM stream as a decoder's source: read front to back from where it
// stands, or by offset. Its end of data (a short or empty read) ends the
// input, and a failed read fails the picture; the stream's HRESULT is kept
// for the codec to hand back.
#pragma once

#include <objidl.h>

#include "byte_source.h"
#include "random_access_source.h"

namespace wic {

class StreamSource : public tst::ByteSource, public tst::RandomAccessSource {
 public:
  explicit StreamSource(IStream* stream) : stream_(stream) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override;
  std::ptrdiff_t readAt(int64_t offset, uint8_t* into, std::size_t size) override;
  const char* failure() const override { return "the stream cannot be read"; }
  HRESULT error() const { return error_; }

 private:
  IStream* stream_;
  HRESULT error_ = S_OK;
};

}  // namespace wic
