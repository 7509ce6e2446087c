// A tileset's picture over a seekable COM stream, shared by a decoder and
// its frame: the header checked and the stream measured once, then strips
// read by offset as CopyPixels asks for them, decoded in Windows' own byte
// order (B, G, R, A), straight into the caller's buffer where a whole strip
// is asked for.
#pragma once

#include <objidl.h>
#include <wincodec.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "random_access_decoder.h"
#include "stream_source.h"

namespace wic {

// The one place a status becomes an HRESULT: an input shorter than a header
// is no known format, any other fault a bad header; a failed stream gives
// its own error.
HRESULT resultOf(const tst::Status& status, const StreamSource& source);

// Whether the stream holds a tileset's header; the stream is left where it
// was.
HRESULT peekHeader(IStream* stream, tst::Status& status);

class StreamPicture {
 public:
  // Checks the stream's header and measures it: S_OK with `picture` set, or
  // the HRESULT of what went wrong.
  static HRESULT open(IStream* stream, std::unique_ptr<StreamPicture>& picture);
  ~StreamPicture();
  StreamPicture(const StreamPicture&) = delete;
  StreamPicture& operator=(const StreamPicture&) = delete;

  uint32_t width() const { return static_cast<uint32_t>(picture_.geometry().width); }
  uint32_t height() const { return static_cast<uint32_t>(picture_.geometry().height); }

  // Copies `rect` (the whole picture when null) into `buffer`, `stride`
  // bytes a line, checking both as WIC's own decoders do. Calls from several
  // threads take turns.
  HRESULT copyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer);

 private:
  StreamPicture(IStream* stream, int64_t size);

  IStream* stream_;
  StreamSource source_;
  std::mutex mutex_;  // the stream's position and the strip held
  tst::RandomAccessDecoder picture_;
};

}  // namespace wic
