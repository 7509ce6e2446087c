#include "frame.h"

#include <new>

#include "com_object.h"
#include "format.h"
#include "nothing_to_offer.h"

namespace wic {
namespace {

class TilesetFrame final : public IWICBitmapFrameDecode {
 public:
  TilesetFrame(IUnknown* owner, StreamPicture* picture) : owner_(owner), picture_(picture) {
    owner_->AddRef();
  }
  ~TilesetFrame() { owner_->Release(); }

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
    *width = picture_->width();
    *height = picture_->height();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = GUID_WICPixelFormat32bppBGRA;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override {
    if (x == nullptr || y == nullptr) return E_INVALIDARG;
    *x = tst::kDpi;
    *y = tst::kDpi;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override {
    return WINCODEC_ERR_PALETTEUNAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize,
                                       BYTE* buffer) override {
    return picture_->copyPixels(rect, stride, bufferSize, buffer);
  }
  HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** reader) override {
    return noMetadata(reader);
  }
  HRESULT STDMETHODCALLTYPE GetColorContexts(UINT, IWICColorContext**, UINT* count) override {
    return noColorContexts(count);
  }
  HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** thumbnail) override {
    return noThumbnail(thumbnail);
  }

 private:
  RefCount refs_;
  IUnknown* owner_;
  StreamPicture* picture_;  // the owner's
};

}  // namespace

IWICBitmapFrameDecode* newFrame(IUnknown* owner, StreamPicture* picture) {
  return new (std::nothrow) TilesetFrame(owner, picture);
}

}  // namespace wic
