#include "thumbnail_provider.h"

#include <propsys.h>
#include <thumbcache.h>

#include <new>

#include "area_scaler.h"
#include "com_object.h"
#include "decode_session.h"
#include "stream_picture.h"
#include "stream_source.h"

namespace wic {
namespace {

// A top-down 32-bit DIB section, or null.
HBITMAP newDib(const thumb::Size& size, uint8_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;  // negative: the first line is the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  *bits = static_cast<uint8_t*>(pixels);
  return bitmap;
}

class TilesetThumbnail final : public IInitializeWithStream, public IThumbnailProvider {
 public:
  ~TilesetThumbnail() {
    if (stream_ != nullptr) stream_->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == __uuidof(IInitializeWithStream)) {
      *out = static_cast<IInitializeWithStream*>(this);
    } else if (iid == __uuidof(IThumbnailProvider)) {  // not in MinGW's import libraries
      *out = static_cast<IThumbnailProvider*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  WIC_REFCOUNTED

  HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, DWORD) override {
    if (stream == nullptr) return E_INVALIDARG;
    if (stream_ != nullptr) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    stream_ = stream;
    stream_->AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetThumbnail(UINT longest, HBITMAP* bitmap,
                                         WTS_ALPHATYPE* alpha) override {
    if (bitmap == nullptr || alpha == nullptr || longest == 0) return E_INVALIDARG;
    *bitmap = nullptr;
    if (stream_ == nullptr) return E_UNEXPECTED;
    try {
      return draw(static_cast<int32_t>(longest > 0x100000u ? 0x100000u : longest), bitmap, alpha);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  HRESULT draw(int32_t longest, HBITMAP* bitmap, WTS_ALPHATYPE* alpha) {
    LARGE_INTEGER zero{};
    HRESULT result = stream_->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(result)) return result;
    StreamSource source(stream_);
    tst::DecodeSession session(true);
    if (!session.pull(source)) return source.error();
    if (session.faulty()) return faultResult(session.header());
    const tst::PictureGeometry& g = session.geometry();
    const thumb::Size picture{g.width, g.height};
    const thumb::Size size = thumb::thumbnailSize(picture, longest);
    uint8_t* bits = nullptr;
    HBITMAP dib = newDib(size, &bits);
    if (dib == nullptr) return E_OUTOFMEMORY;
    uint8_t* line = bits;
    // A DIB's pixels are B, G, R, A.
    thumb::AreaScaler scaler(picture, size, [&line, &size](const uint8_t* rgba) {
      for (int32_t x = 0; x < size.width; ++x, rgba += 4, line += 4) {
        line[0] = rgba[2];
        line[1] = rgba[1];
        line[2] = rgba[0];
        line[3] = rgba[3];
      }
      return true;
    });
    while (!session.finished()) {
      if (!session.pull(source)) {
        DeleteObject(dib);
        return source.error();
      }
      const uint8_t* lines = session.decodeStrip();
      for (int32_t row = 0; row < g.tileSize; ++row)
        scaler.addLine(lines + static_cast<std::size_t>(row) * g.lineBytes());
    }
    *bitmap = dib;
    *alpha = WTSAT_ARGB;
    return S_OK;
  }

  RefCount refs_;
  IStream* stream_ = nullptr;
};

}  // namespace

IUnknown* newThumbnailProvider() {
  return static_cast<IInitializeWithStream*>(new (std::nothrow) TilesetThumbnail);
}

}  // namespace wic
