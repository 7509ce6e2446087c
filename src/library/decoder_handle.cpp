#include "decoder_handle.h"

#include <cstdarg>
#include <cstdio>

#include "error_codes.h"

namespace bft {

std::ptrdiff_t ReadFunctionSource::read(uint8_t* into, std::size_t size) {
  long got = -1;
  try {
    got = read_(user_, into, size);
  } catch (...) {
    std::snprintf(failure_, sizeof failure_, "the read function threw an exception");
    return -1;
  }
  if (got == -1) {
    std::snprintf(failure_, sizeof failure_, "the read function failed");
    return -1;
  }
  if (got < 0 || static_cast<unsigned long>(got) > size) {
    std::snprintf(failure_, sizeof failure_,
                  "the read function returned %ld when asked for %zu bytes", got, size);
    return -1;
  }
  return got;
}

void DecoderHandle::restart() {
  decoder.reset();
  decoded = false;
  if (input == Input::kBuffer) {
    memory.emplace(bytes, size);
    decoder.emplace(*memory);
  } else if (input == Input::kStream) {
    decoder.emplace(*stream);
  }
}

int DecoderHandle::fail(int error, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Reason(message, sizeof message).vfail(error, format, arguments);
  va_end(arguments);
  return error;
}

int DecoderHandle::fail(const tst::Status& status) {
  return Reason(message, sizeof message).fail(status);
}

int DecoderHandle::check(DecoderHandle* decoder) {
  if (decoder == nullptr) return BFT_EINVAL;
  if (decoder->input == Input::kNone) {
    return decoder->fail(BFT_EINVAL,
                         "the decoder has no input: give it one with bft_set_buffer or "
                         "bft_set_stream");
  }
  return BFT_OK;
}

}  // namespace bft
