// Where a decoder pulls its bytes from, front to back: a file, a Qt device, a
// COM stream. Each source says in its own terms when its input has ended.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tst {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `size` bytes into `into`, waiting for them as long as the
  // source may deliver more. Returns how many came (1 or more); 0 once the
  // input has ended for good; -1 when the source failed, which fails the
  // picture with failure() as the reason.
  virtual std::ptrdiff_t read(uint8_t* into, std::size_t size) = 0;
  virtual const char* failure() const { return "read error"; }
};

}  // namespace tst
