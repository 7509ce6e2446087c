// What a bft_decoder is: its input (a caller's buffer or read function),
// the core decoder over it, and the reason of its last failure. The public
// struct stays undefined, so that nothing of this is part of the ABI; the
// calls convert its pointer with handleOf().
#pragma once

#include <brackenfold/tileset.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "byte_source.h"
#include "memory_source.h"
#include "status.h"
#include "tileset_decoder.h"

namespace bft {

// A caller's read function as the core's byte source. What the function
// does wrong (a count below -1 or past what was asked, an exception from a
// C++ caller) fails the read, with the reason.
class ReadFunctionSource : public tst::ByteSource {
 public:
  ReadFunctionSource(bft_read_fn read, void* user) : read_(read), user_(user) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override;
  const char* failure() const override { return failure_; }

 private:
  bft_read_fn read_;
  void* user_;
  char failure_[96] = "";
};

class DecoderHandle {
 public:
  enum class Input { kNone, kBuffer, kStream };

  // Starts decoding the input from its first byte: a new core decoder.
  void restart();
  // Records a failure, its reason in words, and returns its code.
  int fail(int error, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int fail(const tst::Status& status);
  // Checks the call's decoder; null or without input is BFT_EINVAL.
  static int check(DecoderHandle* decoder);

  Input input = Input::kNone;
  const uint8_t* bytes = nullptr;  // the buffer, read again at each decode
  std::size_t size = 0;
  std::optional<tst::MemorySource> memory;
  std::optional<ReadFunctionSource> stream;
  std::optional<tst::Decoder> decoder;
  bool decoded = false;   // a decode call has taken the input's pixels
  bool haveInfo = false;  // the header was read and is good: `info` holds it
  bft_info info{};
  char message[256] = "";
};

inline DecoderHandle* handleOf(bft_decoder* decoder) {
  return reinterpret_cast<DecoderHandle*>(decoder);
}
inline const DecoderHandle* handleOf(const bft_decoder* decoder) {
  return reinterpret_cast<const DecoderHandle*>(decoder);
}

}  // namespace bft
