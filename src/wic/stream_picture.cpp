#include "stream_picture.h"

#include <new>

namespace wic {
namespace {

HRESULT seek(IStream* stream, int64_t offset, DWORD origin, ULARGE_INTEGER* position = nullptr) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return stream->Seek(to, origin, position);
}

}  // namespace

HRESULT resultOf(const tst::Status& status, const StreamSource& source) {
  using Code = tst::Status::Code;
  switch (status.code()) {
    case Code::kOk:
      return S_OK;
    case Code::kTooShort:
      return WINCODEC_ERR_UNKNOWNIMAGEFORMAT;
    case Code::kOutOfMemory:
      return E_OUTOFMEMORY;
    case Code::kInputFailed:
      return FAILED(source.error()) ? source.error() : WINCODEC_ERR_STREAMREAD;
    case Code::kInputShrank:
      return WINCODEC_ERR_STREAMREAD;
    case Code::kOutputFailed:
      return E_FAIL;
    default:
      return WINCODEC_ERR_BADHEADER;
  }
}

HRESULT peekHeader(IStream* stream, tst::Status& status) {
  ULARGE_INTEGER was{};
  HRESULT result = seek(stream, 0, STREAM_SEEK_CUR, &was);
  if (FAILED(result)) return result;
  StreamSource source(stream);
  tst::RandomAccessDecoder picture(source, 0);
  status = picture.readHeader();  // reads the header alone
  const HRESULT restored = seek(stream, static_cast<int64_t>(was.QuadPart), STREAM_SEEK_SET);
  return FAILED(source.error()) ? source.error() : restored;
}

StreamPicture::StreamPicture(IStream* stream, int64_t size)
    : stream_(stream), source_(stream), picture_(source_, size, tst::PixelOrder::kBgra) {
  stream_->AddRef();
}

StreamPicture::~StreamPicture() {
  stream_->Release();
}

HRESULT StreamPicture::open(IStream* stream, std::unique_ptr<StreamPicture>& picture) {
  ULARGE_INTEGER size{};
  const HRESULT result = seek(stream, 0, STREAM_SEEK_END, &size);
  if (FAILED(result)) return result;
  std::unique_ptr<StreamPicture> opened(
      new (std::nothrow) StreamPicture(stream, static_cast<int64_t>(size.QuadPart)));
  if (opened == nullptr) return E_OUTOFMEMORY;
  const tst::Status status = opened->picture_.readHeader();
  if (!status.isOk()) return resultOf(status, opened->source_);
  picture = std::move(opened);
  return S_OK;
}

HRESULT StreamPicture::copyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
  const WICRect whole{0, 0, static_cast<INT>(width()), static_cast<INT>(height())};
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
  return resultOf(picture_.copyRect(r.X, r.Y, r.Width, r.Height, buffer, stride), source_);
}

}  // namespace wic
