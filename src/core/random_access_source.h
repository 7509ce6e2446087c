// Where strips are read from by offset: a file, a seekable COM stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tst {

class RandomAccessSource {
 public:
  virtual ~RandomAccessSource() = default;

  // Reads up to `size` bytes at `offset` into `into`: how many came, 0 at
  // the end of the input, or -1 when the source failed (failure() says why).
  virtual std::ptrdiff_t readAt(int64_t offset, uint8_t* into, std::size_t size) = 0;
  virtual const char* failure() const { return "read error"; }
};

}  // namespace tst
