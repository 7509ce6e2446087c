// A COM stream as a decoding session's source: its end of data (a short or
// empty read) ends the input, and a failed read fails the picture.
#pragma once

#include <objidl.h>

#include "byte_source.h"

namespace wic {

class StreamSource : public tst::ByteSource {
 public:
  explicit StreamSource(IStream* stream) : stream_(stream) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override;
  HRESULT error() const { return error_; }

 private:
  IStream* stream_;
  HRESULT error_ = S_OK;
};

}  // namespace wic
