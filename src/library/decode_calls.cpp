// The decoder's calls: an input given, its header read, its picture decoded
// whole or line by line, each failure kept in words.
#include <brackenfold/tileset.h>

#include <new>

#include "decoder_handle.h"
#include "strip_decoder.h"

using bft::DecoderHandle;
using bft::handleOf;

namespace {

using Input = DecoderHandle::Input;

// Reads the header once, keeping the picture's geometry.
int readInfo(DecoderHandle* d) {
  if (d->haveInfo) return BFT_OK;
  const tst::Status status = d->decoder->readHeader();
  if (!status.isOk()) return d->fail(status);
  const tst::TilesetInfo& read = d->decoder->info();
  d->info = bft_info{};
  d->info.width = read.geometry.width;
  d->info.height = read.geometry.height;
  d->info.tile_size = read.geometry.tileSize;
  d->info.tile_type = read.header.tileType;
  d->info.tile_count = read.geometry.tileCount;
  d->haveInfo = true;
  return BFT_OK;
}

// Readies the input for a decode in `format`: a buffer decoded before starts
// again from its first byte; a stream is decoded once. Then the header.
int startDecode(DecoderHandle* d, int format) {
  if (format != BFT_RGBA8 && format != BFT_BGRA8) {
    return d->fail(BFT_EINVAL, "the pixel format is %d, neither BFT_RGBA8 (%d) nor BFT_BGRA8 (%d)",
                   format, BFT_RGBA8, BFT_BGRA8);
  }
  if (d->decoded) {
    if (d->input == Input::kStream) {
      return d->fail(BFT_EINVAL,
                     "the stream is decoded already: give the decoder its next input with "
                     "bft_set_stream or bft_set_buffer");
    }
    d->restart();
  }
  const int error = readInfo(d);
  if (error != BFT_OK) return error;
  d->decoder->setPixelOrder(format == BFT_BGRA8 ? tst::PixelOrder::kBgra : tst::PixelOrder::kRgba);
  return BFT_OK;
}

// What the library's own code throws is std::bad_alloc alone (a caller's
// callbacks are caught where they are called).
int outOfMemory(DecoderHandle* d) {
  return d->fail(BFT_ENOMEM, "not enough memory to decode it");
}

}  // namespace

bft_decoder* bft_decoder_new(void) noexcept {
  return reinterpret_cast<bft_decoder*>(new (std::nothrow) DecoderHandle);
}

void bft_decoder_free(bft_decoder* decoder) noexcept {
  delete handleOf(decoder);
}

int bft_set_buffer(bft_decoder* handle, const void* data, size_t size) noexcept {
  DecoderHandle* decoder = handleOf(handle);
  if (decoder == nullptr) return BFT_EINVAL;
  if (data == nullptr && size > 0) {
    return decoder->fail(BFT_EINVAL, "the buffer is a null pointer, said to hold %zu bytes", size);
  }
  decoder->decoder.reset();
  decoder->stream.reset();
  decoder->input = Input::kBuffer;
  decoder->bytes = static_cast<const uint8_t*>(data);
  decoder->size = size;
  decoder->haveInfo = false;
  decoder->restart();
  return BFT_OK;
}

int bft_set_stream(bft_decoder* handle, bft_read_fn read, void* user) noexcept {
  DecoderHandle* decoder = handleOf(handle);
  if (decoder == nullptr) return BFT_EINVAL;
  if (read == nullptr) return decoder->fail(BFT_EINVAL, "the read function is a null pointer");
  decoder->decoder.reset();
  decoder->memory.reset();
  decoder->input = Input::kStream;
  decoder->stream.emplace(read, user);
  decoder->haveInfo = false;
  decoder->restart();
  return BFT_OK;
}

int bft_get_info(bft_decoder* handle, bft_info* info) noexcept {
  DecoderHandle* decoder = handleOf(handle);
  const int error = DecoderHandle::check(decoder);
  if (error != BFT_OK) return error;
  if (info == nullptr) return decoder->fail(BFT_EINVAL, "the info is a null pointer");
  const int read = readInfo(decoder);
  if (read == BFT_OK) *info = decoder->info;
  return read;
}

int bft_decode_image(bft_decoder* handle, void* out, size_t out_size, size_t stride,
                     int format) noexcept {
  DecoderHandle* decoder = handleOf(handle);
  int error = DecoderHandle::check(decoder);
  if (error != BFT_OK) return error;
  if (out == nullptr) return decoder->fail(BFT_EINVAL, "the output buffer is a null pointer");
  error = startDecode(decoder, format);
  if (error != BFT_OK) return error;
  const bft_info& g = decoder->info;
  const size_t line = static_cast<size_t>(g.width) * 4;
  if (stride == 0) stride = line;
  if (stride < line) {
    return decoder->fail(BFT_ETOOSMALL, "the stride is %zu bytes, fewer than the %zu of a line",
                         stride, line);
  }
  // Every line but the last takes a stride, the last a line.
  const size_t linesBefore = static_cast<size_t>(g.height) - 1;
  if (out_size < line || (out_size - line) / stride < linesBefore) {
    return decoder->fail(BFT_ETOOSMALL,
                         "the output buffer holds %zu bytes, too few for a %d x %d picture "
                         "%zu bytes a line",
                         out_size, g.width, g.height, stride);
  }
  decoder->decoded = true;
  try {
    const tst::Status status = decoder->decoder->decodeImage(static_cast<uint8_t*>(out), stride);
    return status.isOk() ? BFT_OK : decoder->fail(status);
  } catch (...) {
    return outOfMemory(decoder);
  }
}

int bft_decode_rows(bft_decoder* handle, bft_row_fn row, void* user, int format) noexcept {
  DecoderHandle* decoder = handleOf(handle);
  int error = DecoderHandle::check(decoder);
  if (error != BFT_OK) return error;
  if (row == nullptr) return decoder->fail(BFT_EINVAL, "the row function is a null pointer");
  error = startDecode(decoder, format);
  if (error != BFT_OK) return error;
  decoder->decoded = true;
  const size_t size = static_cast<size_t>(decoder->info.width) * 4;
  int32_t stoppedAt = -1;
  int returned = 0;
  try {
    const tst::Status status = decoder->decoder->decodeRows([&](int32_t y, const uint8_t* line) {
      try {
        returned = row(user, y, line, size);
      } catch (...) {  // an exception from a C++ caller's function stops the decoding too
        stoppedAt = y;
        return false;
      }
      if (returned != 0) stoppedAt = y;
      return returned == 0;
    });
    if (status.isOk()) return BFT_OK;
    if (status.code() != tst::Status::Code::kOutputFailed) return decoder->fail(status);
    if (returned == 0) {
      return decoder->fail(BFT_ESTOPPED,
                           "the row function threw an exception at line %d, which stops the "
                           "decoding",
                           stoppedAt);
    }
    return decoder->fail(BFT_ESTOPPED,
                         "the row function returned %d at line %d, which stops the decoding",
                         returned, stoppedAt);
  } catch (...) {
    return outOfMemory(decoder);
  }
}

const char* bft_decoder_message(const bft_decoder* handle) noexcept {
  return handle != nullptr ? handleOf(handle)->message : "the decoder is a null pointer";
}
