// The library's error codes: the one place a core Status becomes a BFT_E...
// code, and each code's few words and stable name.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "status.h"

namespace bft {

// The code a failed core call returns to the library's caller.
int errorFor(tst::Status::Code code);

// The status's sentence in `out` (cut to `size` bytes, ended), or, when no
// memory is left to make the sentence, its code's words.
void describeInto(const tst::Status& status, char* out, std::size_t size);

// Where a failure's reason goes: a buffer of `size` bytes, none when null,
// emptied at the start. Each fail writes its reason there and returns the
// code it is given, or the status's.
class Reason {
 public:
  Reason(char* text, std::size_t size);
  int fail(int error, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int vfail(int error, const char* format, va_list arguments);
  int fail(const tst::Status& status);

 private:
  char* text_;
  std::size_t size_;
};

}  // namespace bft
