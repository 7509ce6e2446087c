// The library's error codes: the one place a core Status becomes a BFT_E...
// code, and each code's few words and stable name.
#pragma once

#include "status.h"

namespace bft {

// The code a failed core call returns to the library's caller.
int errorFor(tst::Status::Code code);

}  // namespace bft
