// The file glycin hands over, as an open descriptor, as the decoder's source:
// read with read(2) alone, since glycin's sandbox allows little else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.h"

namespace glycin {

class DescriptorSource : public tst::ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override;
  const char* failure() const override;

 private:
  int fd_;
  int error_ = 0;  // errno of the failed read
};

}  // namespace glycin
