// The decoder's face for JavaScript, compiled to WebAssembly: a decoding
// session that pulls the input's bytes from JavaScript as it needs them (a
// strip at a time, so the input is never copied whole into WebAssembly's
// memory) and hands out whole strips of lines.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "byte_source.h"
#include "decode_session.h"

// Copies up to `size` of the input's next bytes to `into`: how many, 0 at
// its end. The JavaScript side keeps the input and where it stands.
EM_JS(int32_t, tst_read_input, (int32_t input, uint8_t* into, int32_t size),
      { return Module["readInput"](input, into, size); });

namespace {

class JavaScriptInput : public tst::ByteSource {
 public:
  explicit JavaScriptInput(int32_t input) : input_(input) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override {
    const std::size_t most = size < (1u << 30) ? size : (1u << 30);
    return tst_read_input(input_, into, static_cast<int32_t>(most));
  }

 private:
  int32_t input_;
};

struct WebDecoding {
  explicit WebDecoding(int32_t input) : source(input) {}
  JavaScriptInput source;
  tst::DecodeSession session;
};

}  // namespace

extern "C" {

// Starts decoding the input JavaScript knows as `input`, reading its header.
// info receives the header's fault (0 for none, as HeaderFault counts them),
// then width, height, tile size and tile count. Null only when memory runs
// out.
EMSCRIPTEN_KEEPALIVE WebDecoding* tst_open(int32_t input, int32_t* info) {
  auto* d = new (std::nothrow) WebDecoding(input);
  if (d == nullptr) return nullptr;
  d->session.pull(d->source);
  const tst::HeaderCheck& check = d->session.header();
  info[0] = static_cast<int32_t>(check.fault);
  info[1] = check.ok() ? check.geometry.width : 0;
  info[2] = check.ok() ? check.geometry.height : 0;
  info[3] = check.ok() ? check.geometry.tileSize : 0;
  info[4] = check.ok() ? check.geometry.tileCount : 0;
  return d;
}

// What to say of an input that is no tileset, NUL-terminated in `out`.
EMSCRIPTEN_KEEPALIVE void tst_fault(const WebDecoding* d, char* out, uint32_t capacity) {
  if (capacity == 0) return;
  const std::string message = tst::notATileset(d->session.header());
  const std::size_t length = message.size() < capacity - 1 ? message.size() : capacity - 1;
  std::memcpy(out, message.data(), length);
  out[length] = '\0';
}

// Decodes the next `strips` strips (fewer at the end) into `out`, a line
// every width * 4 bytes; returns how many lines it wrote.
EMSCRIPTEN_KEEPALIVE int32_t tst_decode(WebDecoding* d, uint8_t* out, int32_t strips) {
  tst::DecodeSession& session = d->session;
  if (session.faulty()) return 0;
  const std::size_t lineBytes = session.geometry().lineBytes();
  int32_t lines = 0;
  for (; strips > 0 && !session.finished(); --strips) {
    session.pull(d->source);
    session.decodeStripInto(out + static_cast<std::size_t>(lines) * lineBytes, lineBytes);
    lines += session.geometry().tileSize;
  }
  return lines;
}

EMSCRIPTEN_KEEPALIVE void tst_close(WebDecoding* d) {
  delete d;
}

}  // extern "C"
