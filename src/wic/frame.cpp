#include "frame.h"

#include <cstring>
#include <new>

#include "com_object.h"

namespace wic {
namespace {

constexpr double kDpi = 68.0;

class TilesetFrame final : public IWICBitmapFrameDecode {
 public:
  explicit TilesetFrame(std::shared_ptr<const DecodedPicture> picture)
      : picture_(std::move(picture)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out != nullptr && iid == IID_IWICBitmapSource) {
      *out = static_cast<IWICBitmapSource*>(this);
      AddRef();
      return S_OK;
    }
    return answer<IWICBitmapFrameDecode>(this, iid, IID_IWICBitmapFrameDecode, out);
  }
  WIC_REFCOUNTED

  HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override {
    if (width == nullptr || height == nullptr) return E_INVALIDARG;
    *width = picture_->width;
    *height = picture_->height;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = GUID_WICPixelFormat32bppRGBA;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override {
    if (x == nullptr || y == nullptr) return E_INVALIDARG;
    *x = kDpi;
    *y = kDpi;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override {
    return WINCODEC_ERR_PALETTEUNAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize,
                                       BYTE* buffer) override {
    return copyPixels(*picture_, rect, stride, bufferSize, buffer);
  }
  HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** reader) override {
    if (reader != nullptr) *reader = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  }
  HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**, UINT* count) override {
    if (count == nullptr) return E_INVALIDARG;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** thumbnail) override {
    if (thumbnail != nullptr) *thumbnail = nullptr;
    return WINCODEC_ERR_CODECNOTHUMBNAIL;
  }

 private:
  RefCount refs_;
  std::shared_ptr<const DecodedPicture> picture_;
};

}  // namespace

IWICBitmapFrameDecode* newFrame(std::shared_ptr<const DecodedPicture> picture) {
  return new (std::nothrow) TilesetFrame(std::move(picture));
}

HRESULT copyPixels(const DecodedPicture& picture, const WICRect* rect, UINT stride, UINT bufferSize,
                   BYTE* buffer) {
  const WICRect whole{0, 0, static_cast<INT>(picture.width), static_cast<INT>(picture.height)};
  const WICRect r = rect != nullptr ? *rect : whole;
  if (r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 ||
      static_cast<uint64_t>(r.X) + static_cast<uint64_t>(r.Width) > picture.width ||
      static_cast<uint64_t>(r.Y) + static_cast<uint64_t>(r.Height) > picture.height) {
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
  const std::size_t pictureStride = 4 * static_cast<std::size_t>(picture.width);
  for (INT y = 0; y < r.Height; ++y) {
    const uint8_t* from = &picture.rgba[pictureStride * static_cast<std::size_t>(r.Y + y) +
                                        4 * static_cast<std::size_t>(r.X)];
    std::memcpy(buffer + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y), from,
                static_cast<std::size_t>(lineBytes));
  }
  return S_OK;
}

}  // namespace wic
