// The core's face for JavaScript, compiled to WebAssembly. Decoding: the
// streaming decoder's own steps, so that JavaScript copies each input byte
// once, straight into the decoder's memory, and takes each strip's lines
// from it. Encoding: a picture in WebAssembly's memory made into a file.
// Every status JavaScript sees is the core's, as a number and a sentence.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "stream_decoder.h"
#include "tileset_encoder.h"

using tst::StreamDecoder;

namespace {

// What JavaScript knows of a status, in `out`: its code, a tab, and its
// sentence. Returns 0 for none, else 1.
int32_t report(const tst::Status& status, char* out, uint32_t capacity) {
  if (out != nullptr && capacity > 0) {
    const std::string message =
        std::string(tst::codeName(status.code())) + "\t" + tst::describe(status);
    const std::size_t length = message.size() < capacity - 1 ? message.size() : capacity - 1;
    std::memcpy(out, message.data(), length);
    out[length] = '\0';
  }
  return status.isOk() ? 0 : 1;
}

// A tile type or count that JavaScript asked for, as a double that holds it
// exactly: NaN when none was. Any other value is given, 0 included, and the
// core checks it whole (JavaScript sends whole numbers of 53 bits).
tst::GivenSetting requested(double value) {
  return std::isnan(value) ? tst::GivenSetting()
                           : tst::GivenSetting::number(static_cast<int64_t>(value), nullptr);
}

}  // namespace

extern "C" {

// A new decoding, or null when memory runs out.
EMSCRIPTEN_KEEPALIVE StreamDecoder* tst_new() {
  return new (std::nothrow) StreamDecoder;
}

EMSCRIPTEN_KEEPALIVE void tst_delete(StreamDecoder* d) {
  delete d;
}

// The next event (StreamDecoder::Event counted from 0: need more, header,
// strip, done, failed). While it is "need more", tst_room_left bytes go to
// tst_room, then tst_received says how many came; tst_end says none will.
EMSCRIPTEN_KEEPALIVE int32_t tst_next(StreamDecoder* d) {
  return static_cast<int32_t>(d->next());
}
EMSCRIPTEN_KEEPALIVE uint8_t* tst_room(StreamDecoder* d) {
  return d->room();
}
EMSCRIPTEN_KEEPALIVE uint32_t tst_room_left(const StreamDecoder* d) {
  const std::size_t left = d->roomLeft();
  return left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
}
EMSCRIPTEN_KEEPALIVE void tst_received(StreamDecoder* d, uint32_t bytes) {
  d->received(bytes);
}
EMSCRIPTEN_KEEPALIVE void tst_end(StreamDecoder* d) {
  d->endInput();
}

// After the header: width, height, tile size, tile count and tile type, and
// where each strip lies (6 + strip * stripBytes) and how many there are.
EMSCRIPTEN_KEEPALIVE void tst_info(const StreamDecoder* d, int32_t* info) {
  const tst::TilesetInfo& i = d->info();
  info[0] = i.geometry.width;
  info[1] = i.geometry.height;
  info[2] = i.geometry.tileSize;
  info[3] = i.geometry.tileCount;
  info[4] = i.header.tileType;
  info[5] = static_cast<int32_t>(i.geometry.stripBytes);
  info[6] = i.geometry.strips();
}

// The strip last decoded: its lines, one after another, width * 4 bytes each.
EMSCRIPTEN_KEEPALIVE const uint8_t* tst_strip(const StreamDecoder* d) {
  return d->stripLine(0);
}
EMSCRIPTEN_KEEPALIVE int32_t tst_strip_first_line(const StreamDecoder* d) {
  return d->stripFirstLine();
}

EMSCRIPTEN_KEEPALIVE int32_t tst_status(const StreamDecoder* d, char* out, uint32_t capacity) {
  return report(d->status(), out, capacity);
}

// Encodes the width x height RGBA picture at `pixels` as a tileset of
// `tileType` and `tileCount` (NaN for each: chosen from the picture, as the
// other front ends choose). On success *file and *size say where the file's
// bytes are (free them with tst_free_file); else the status.
EMSCRIPTEN_KEEPALIVE int32_t tst_encode(const uint8_t* pixels, int32_t width, int32_t height,
                                        double tileType, double tileCount, int32_t alphaCutoff,
                                        uint8_t** file, uint32_t* size, char* out,
                                        uint32_t capacity) {
  const tst::PictureView view{pixels, width, height, 4 * static_cast<std::size_t>(width)};
  tst::SaveRequest request;
  request.alphaCutoff = alphaCutoff;
  tst::TilesetBytes bytes;
  request.tileType = requested(tileType);
  request.tileCount = requested(tileCount);
  tst::Status status = tst::saveTileset(view, request, bytes);
  *file = nullptr;
  *size = 0;
  if (status.isOk()) {
    *file = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (*file == nullptr) {
      status = tst::Status::outOfMemory(width, height);
    } else {
      std::memcpy(*file, bytes.data(), bytes.size());
      *size = static_cast<uint32_t>(bytes.size());
    }
  }
  return report(status, out, capacity);
}

EMSCRIPTEN_KEEPALIVE void tst_free_file(uint8_t* file) {
  std::free(file);
}

}  // extern "C"
