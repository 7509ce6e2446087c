#include "stream_picture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "decode_session.h"
#include "stream_source.h"

namespace wic {
namespace {

HRESULT seek(IStream* stream, int64_t offset, DWORD origin, ULARGE_INTEGER* position = nullptr) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return stream->Seek(to, origin, position);
}

// A seekable stream as a source of strips read by offset.
class StreamRandomSource : public tst::RandomAccessSource {
 public:
  explicit StreamRandomSource(IStream* stream) : stream_(stream) {}
  std::ptrdiff_t readAt(int64_t offset, uint8_t* into, std::size_t size) override {
    if (FAILED(seek(stream_, offset, STREAM_SEEK_SET))) return -1;
    StreamSource source(stream_);
    return source.read(into, size);
  }

 private:
  IStream* stream_;
};

}  // namespace

HRESULT faultResult(const tst::HeaderCheck& check) {
  switch (check.fault) {
    case tst::HeaderFault::kNone:
      return S_OK;
    case tst::HeaderFault::kTooShort:
      return WINCODEC_ERR_UNKNOWNIMAGEFORMAT;
    default:
      return WINCODEC_ERR_BADHEADER;
  }
}

HRESULT peekHeader(IStream* stream, tst::HeaderCheck& check) {
  ULARGE_INTEGER was{};
  HRESULT result = seek(stream, 0, STREAM_SEEK_CUR, &was);
  if (SUCCEEDED(result)) result = seek(stream, 0, STREAM_SEEK_SET);
  if (FAILED(result)) return result;
  StreamSource source(stream);
  try {
    tst::DecodeSession session;  // the header alone is read
    session.pull(source);
    check = session.header();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  result = seek(stream, static_cast<int64_t>(was.QuadPart), STREAM_SEEK_SET);
  return FAILED(source.error()) ? source.error() : result;
}

StreamPicture::StreamPicture(IStream* stream, const tst::PictureGeometry& geometry, int64_t size)
    : stream_(stream), geometry_(geometry), strips_(geometry, size) {
  stream_->AddRef();
}

StreamPicture::~StreamPicture() {
  stream_->Release();
}

HRESULT StreamPicture::open(IStream* stream, std::shared_ptr<StreamPicture>& picture) {
  tst::HeaderCheck check;
  HRESULT result = peekHeader(stream, check);
  if (FAILED(result)) return result;
  if (!check.ok()) return faultResult(check);
  ULARGE_INTEGER size{};
  result = seek(stream, 0, STREAM_SEEK_END, &size);
  if (FAILED(result)) return result;
  try {
    picture.reset(new StreamPicture(stream, check.geometry, static_cast<int64_t>(size.QuadPart)));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT StreamPicture::copyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
  const WICRect whole{0, 0, geometry_.width, geometry_.height};
  const WICRect r = rect != nullptr ? *rect : whole;
  if (r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 || r.X > whole.Width - r.Width ||
      r.Y > whole.Height - r.Height) {
    return E_INVALIDARG;
  }
  if (r.Width == 0 || r.Height == 0) return S_OK;
  if (buffer == nullptr) return E_INVALIDARG;
  const uint64_t lineBytes = 4 * static_cast<uint64_t>(r.Width);
  if (stride < lineBytes) return E_INVALIDARG;
  if (static_cast<uint64_t>(stride) * static_cast<uint64_t>(r.Height - 1) + lineBytes >
      bufferSize) {
    return WINCODEC_ERR_INSUFFICIENTBUFFER;
  }

  std::lock_guard<std::mutex> lock(mutex_);
  StreamRandomSource source(stream_);
  const int64_t tileSize = geometry_.tileSize, first = r.Y, end = int64_t{r.Y} + r.Height;
  const auto at = [&](int64_t y) { return buffer + static_cast<std::size_t>(y - first) * stride; };
  for (int64_t strip = first / tileSize; strip * tileSize < end; ++strip) {
    const int64_t top = strip * tileSize, bottom = top + tileSize;
    bool read = true;
    if (r.Width == whole.Width && top >= first && bottom <= end) {
      // The whole strip is wanted: decoded straight into the buffer.
      read = strips_.decodeInto(source, strip, at(top), stride);
    } else if ((read = strips_.hold(source, strip))) {
      for (int64_t y = std::max(top, first); y < std::min(bottom, end); ++y) {
        std::memcpy(at(y), strips_.line(static_cast<int32_t>(y - top)) + 4 * std::size_t(r.X),
                    static_cast<std::size_t>(lineBytes));
      }
    }
    // The stream shrank since it was measured, or failed.
    if (!read) return WINCODEC_ERR_STREAMREAD;
  }
  return S_OK;
}

}  // namespace wic
