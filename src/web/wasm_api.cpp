// The decoder's face for JavaScript, compiled to WebAssembly: the core's
// push decoder, to which JavaScript hands the input's bytes as it reads
// them, getting back the decoder's events and each strip's lines.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "stream_decoder.h"

using tst::StreamDecoder;

extern "C" {

// A new decoding, or null when memory runs out.
EMSCRIPTEN_KEEPALIVE StreamDecoder* tst_new() {
  return new (std::nothrow) StreamDecoder;
}

// Pushes `size` bytes from `data`; stores how many it took in *taken and
// returns the event (StreamDecoder::Event counted from 0: need more,
// header, strip, done, failed).
EMSCRIPTEN_KEEPALIVE int32_t tst_push(StreamDecoder* d, const uint8_t* data, int32_t size,
                                      int32_t* taken) {
  std::size_t took = 0;
  const StreamDecoder::Event event = d->push(data, static_cast<std::size_t>(size), took);
  *taken = static_cast<int32_t>(took);
  return static_cast<int32_t>(event);
}

// The input has ended: the next event.
EMSCRIPTEN_KEEPALIVE int32_t tst_finish(StreamDecoder* d) {
  return static_cast<int32_t>(d->finish());
}

// The status code (0 for none), then width, height, tile size, tile count
// and tile type.
EMSCRIPTEN_KEEPALIVE void tst_info(const StreamDecoder* d, int32_t* info) {
  const tst::TilesetInfo& i = d->info();
  info[0] = static_cast<int32_t>(d->status().code());
  info[1] = i.geometry.width;
  info[2] = i.geometry.height;
  info[3] = i.geometry.tileSize;
  info[4] = i.geometry.tileCount;
  info[5] = i.header.tileType;
}

// The strip last decoded: its first picture line, and its lines, one after
// another, width * 4 bytes each.
EMSCRIPTEN_KEEPALIVE int32_t tst_strip_first_line(const StreamDecoder* d) {
  return d->stripFirstLine();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* tst_strip(const StreamDecoder* d) {
  return d->stripLine(0);
}

// What the status says, NUL-terminated in `out`.
EMSCRIPTEN_KEEPALIVE void tst_message(const StreamDecoder* d, char* out, uint32_t capacity) {
  if (capacity == 0) return;
  const std::string message = tst::describe(d->status());
  const std::size_t length = message.size() < capacity - 1 ? message.size() : capacity - 1;
  std::memcpy(out, message.data(), length);
  out[length] = '\0';
}

EMSCRIPTEN_KEEPALIVE void tst_delete(StreamDecoder* d) {
  delete d;
}

}  // extern "C"
