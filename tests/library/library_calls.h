// The C library as its users call it: a decoder that frees itself, streams
// that read as a caller's read function does, and a whole decode in one
// call. Only <brackenfold/tileset.h> is used, and the shared library linked.
#pragma once

#include <brackenfold/tileset.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tileset_files.h"

namespace library {

// A decoder freed when it goes.
class Decoder {
 public:
  Decoder() : decoder_(bft_decoder_new()) {}
  ~Decoder() { bft_decoder_free(decoder_); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  operator bft_decoder*() const { return decoder_; }
  std::string message() const { return bft_decoder_message(decoder_); }

 private:
  bft_decoder* decoder_;
};

// Bytes handed to a decoder through bft_set_stream: at most `chunk` bytes a
// call; once `failAt` bytes are read, every call returns `failWith`.
struct Stream {
  const fixture::Bytes* bytes = nullptr;
  std::size_t chunk = SIZE_MAX;
  std::size_t failAt = SIZE_MAX;
  long failWith = -1;
  std::size_t at = 0;  // bytes handed over so far

  static long read(void* user, void* buffer, std::size_t size);
  int attach(bft_decoder* decoder) { return bft_set_stream(decoder, read, this); }
};

// A picture as the library decoded it, and what the calls returned.
struct Picture {
  int error = -1;
  bft_info info{};
  std::vector<uint8_t> pixels;  // width x height, packed
};

// Reads the header and decodes the whole picture, packed, in `format`.
Picture decodeWhole(bft_decoder* decoder, int format);
Picture decodeBuffer(const fixture::Bytes& file, int format = BFT_RGBA8);

// RGBA bytes as BGRA (or back).
std::vector<uint8_t> swapRedBlue(std::vector<uint8_t> pixels);

}  // namespace library
