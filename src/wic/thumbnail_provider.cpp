#include "thumbnail_provider.h"

#include <propsys.h>
#include <thumbcache.h>

#include <cstring>
#include <new>

#include "area_scaler.h"
#include "com_object.h"
#include "stream_picture.h"
#include "stream_source.h"
#include "tileset_decoder.h"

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
    // A DIB's pixels are B, G, R, A: decoded so, the scaled lines fit as they are.
    tst::Decoder decoder(source, tst::PixelOrder::kBgra);
    tst::Status status = decoder.readHeader();
    if (!status.isOk()) return resultOf(status, source);
    const tst::PictureGeometry& g = decoder.geometry();
    const thumb::Size picture{g.width, g.height};
    const thumb::Size size = thumb::thumbnailSize(picture, longest);
    uint8_t* line = nullptr;
    const std::size_t lineBytes = 4 * static_cast<std::size_t>(size.width);
    thumb::AreaScaler scaler(picture, size, [&line, lineBytes](const uint8_t* bgra) {
      std::memcpy(line, bgra, lineBytes);
      line += lineBytes;
      return true;
    });
    HBITMAP dib = newDib(size, &line);
    if (dib == nullptr) return E_OUTOFMEMORY;
    status =
        decoder.decodeRows([&scaler](int32_t, const uint8_t* row) { return scaler.addLine(row); });
    if (!status.isOk()) {
      DeleteObject(dib);
      return resultOf(status, source);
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
