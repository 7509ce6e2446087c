// The library's error codes: the one place a core Status becomes a BFT_E...
// code, and each code's few words and stable name.
#pragma once

#include <cstddef>

#include "status.h"

namespace bft {

// The code a failed core call returns to the library's caller.
int errorFor(tst::Status::Code code);

// The status's sentence in `out` (cut to `size` bytes, ended), or, when no
// memory is left to make the sentence, its code's words.
void describeInto(const tst::Status& status, char* out, std::size_t size);

}  // namespace bft
