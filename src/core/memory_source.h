// Bytes already in memory (a mapped file, a host's buffer) as a decoder's
// source: they end where the buffer ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "byte_source.h"

namespace tst {

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(bytes ? size : 0) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override {
    const std::size_t n = size < size_ - at_ ? size : size_ - at_;
    if (n > 0) std::memcpy(into, bytes_ + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  const uint8_t* bytes_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace tst
