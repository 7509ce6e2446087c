// An open file, read from its start by offset (pread), as the decoder's
// source: the descriptor's own position is never moved, so the Python file
// object that owns it is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.h"

namespace python {

class PositionedSource : public tst::ByteSource {
 public:
  explicit PositionedSource(int fd) : fd_(fd) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override;
  const char* failure() const override;

 private:
  int fd_;
  int64_t offset_ = 0;
  int error_ = 0;  // errno of the failed read
};

}  // namespace python
