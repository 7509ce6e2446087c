// A tileset's picture over a seekable COM stream, shared by a decoder and
// its frame: the header checked and the stream measured once, then strips
// read by offset as CopyPixels asks for them, straight into the caller's
// buffer where a whole strip is asked for.
#pragma once

#include <objidl.h>
#include <wincodec.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "header_check.h"
#include "strip_reader.h"

namespace wic {

// The HRESULT for a header's fault (S_OK for none): an input shorter than a
// header is no known format, any other fault a bad header.
HRESULT faultResult(const tst::HeaderCheck& check);

// The check of the stream's header; the stream is left where it was.
HRESULT peekHeader(IStream* stream, tst::HeaderCheck& check);

class StreamPicture {
 public:
  // Checks the stream's header and measures it: S_OK with `picture` set, or
  // the fault's HRESULT, E_OUTOFMEMORY, or the stream's own error.
  static HRESULT open(IStream* stream, std::shared_ptr<StreamPicture>& picture);
  ~StreamPicture();
  StreamPicture(const StreamPicture&) = delete;
  StreamPicture& operator=(const StreamPicture&) = delete;

  uint32_t width() const { return static_cast<uint32_t>(geometry_.width); }
  uint32_t height() const { return static_cast<uint32_t>(geometry_.height); }

  // Copies `rect` (the whole picture when null) into `buffer`, `stride`
  // bytes a line, checking both as WIC's own decoders do. Calls from several
  // threads take turns.
  HRESULT copyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer);

 private:
  StreamPicture(IStream* stream, const tst::PictureGeometry& geometry, int64_t size);

  IStream* stream_;
  tst::PictureGeometry geometry_;
  std::mutex mutex_;  // the stream's position and the strip held
  tst::StripReader strips_;
};

}  // namespace wic
