#include "error_codes.h"

#include <brackenfold/tileset.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace bft {
namespace {

using Code = tst::Status::Code;

struct ErrorText {
  const char* name;   // the stable name; the core's own where the core has the reason
  const char* words;  // bft_strerror's text
};

// Indexed by code. The core's names come from the core, so that every
// library reports a reason under the same name.
const ErrorText* errorText(int error) {
  static const ErrorText texts[] = {
      {tst::codeName(Code::kOk), "success"},
      {tst::codeName(Code::kTooShort), "not a tileset: the input ends inside the header"},
      {tst::codeName(Code::kBadVersion), "not a tileset: the version field is not 20"},
      {tst::codeName(Code::kBadTileType), "the tile type is not 1 to 6"},
      {tst::codeName(Code::kBadTileCount), "the tile count is out of range"},
      {tst::codeName(Code::kInputFailed), "the input could not be read"},
      {tst::codeName(Code::kOutOfMemory), "out of memory"},
      {"OUTPUT_TOO_SMALL", "the output buffer is too small"},
      {"BAD_ARGUMENT", "a bad argument"},
      {"STOPPED", "the row function stopped the decoding"},
      {tst::codeName(Code::kOpaqueKeyColour),
       "an opaque pixel has the colour kept for transparent pixels"},
      {tst::codeName(Code::kPartialAlpha), "a pixel is neither opaque nor transparent"},
      {tst::codeName(Code::kSizeFitsNoCount), "the picture's size is no tileset's"},
      {tst::codeName(Code::kCountNeeded), "the tile count must be given"},
  };
  if (error < 0 || error >= static_cast<int>(sizeof texts / sizeof texts[0])) return nullptr;
  return &texts[error];
}

}  // namespace

int errorFor(Code code) {
  switch (code) {
    case Code::kOk:
      return BFT_OK;
    case Code::kTooShort:
      return BFT_ETOOSHORT;
    case Code::kBadVersion:
      return BFT_EBADVERSION;
    case Code::kBadTileType:
    case Code::kNoSuchTileType:
    case Code::kTypeNeeded:  // (the library always lets the size choose a type)
      return BFT_EBADTILETYPE;
    case Code::kBadTileCount:
    case Code::kTileCountRange:
      return BFT_EBADTILECOUNT;
    case Code::kInputFailed:
    case Code::kInputShrank:
      return BFT_EREAD;
    case Code::kOutOfMemory:
      return BFT_ENOMEM;
    case Code::kOutputFailed:  // the row function is the only output that refuses
      return BFT_ESTOPPED;
    case Code::kOpaqueKeyColour:
      return BFT_EKEYCOLOUR;
    case Code::kPartialAlpha:
      return BFT_EPARTIALALPHA;
    case Code::kSizeFitsNoCount:
    case Code::kSizeFitsNotCount:
      return BFT_ESIZE;
    case Code::kCountNeeded:
      return BFT_ECOUNTNEEDED;
  }
  return BFT_EINVAL;
}

void describeInto(const tst::Status& status, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  try {
    std::snprintf(out, size, "%s", tst::describe(status).c_str());
  } catch (...) {  // std::bad_alloc, making the sentence
    std::snprintf(out, size, "%s", bft_strerror(errorFor(status.code())));
  }
}

Reason::Reason(char* text, std::size_t size) : text_(text), size_(size) {
  if (text_ != nullptr && size_ > 0) text_[0] = '\0';
}

int Reason::fail(int error, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vfail(error, format, arguments);
  va_end(arguments);
  return error;
}

int Reason::vfail(int error, const char* format, va_list arguments) {
  if (text_ != nullptr && size_ > 0) std::vsnprintf(text_, size_, format, arguments);
  return error;
}

int Reason::fail(const tst::Status& status) {
  describeInto(status, text_, size_);
  return errorFor(status.code());
}

}  // namespace bft

const char* bft_strerror(int error) noexcept {
  const bft::ErrorText* text = bft::errorText(error);
  return text != nullptr ? text->words : "unknown error";
}

const char* bft_error_name(int error) noexcept {
  const bft::ErrorText* text = bft::errorText(error);
  return text != nullptr ? text->name : "UNKNOWN";
}
