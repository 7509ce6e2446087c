// Fuzzes png2tst's PNG reader: any bytes, read as a PNG with a size check
// from the header as png2tst's (smaller here, so each run stays quick).
// Besides crashes and sanitizer reports, a broken promise aborts the run: a
// picture read is one the check allowed, four bytes a pixel, and a refusal
// says why.
#include <cstdio>
#include <cstdlib>

#include "png_decoder.h"

namespace {

constexpr uint32_t kWidest = 288, kTallest = 2048;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (in == nullptr) return 0;
  const auto check = [](uint32_t width, uint32_t height) -> std::string {
    return width <= kWidest && height <= kTallest ? "" : "too large";
  };
  pngread::DecodedPicture picture;
  std::string error;
  const bool read = pngread::readPng(in, check, picture, error);
  std::fclose(in);
  if (!read) {
    require(!error.empty() && picture.rgba.empty());
    return 0;
  }
  require(picture.width >= 1 && picture.width <= kWidest);
  require(picture.height >= 1 && picture.height <= kTallest);
  require(picture.rgba.size() == std::size_t{4} * picture.width * picture.height);
  return 0;
}
