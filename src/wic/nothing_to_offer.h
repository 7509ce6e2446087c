// What a tileset has none of, answered alike by the decoder and its frame:
// metadata, colour contexts, an embedded thumbnail or preview, a palette.
#pragma once

#include <wincodec.h>

namespace wic {

inline HRESULT noMetadata(IWICMetadataQueryReader** reader) {
  if (reader != nullptr) *reader = nullptr;
  return WINCODEC_ERR_UNSUPPORTEDOPERATION;
}

inline HRESULT noColorContexts(UINT* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

inline HRESULT noThumbnail(IWICBitmapSource** thumbnail) {
  if (thumbnail != nullptr) *thumbnail = nullptr;
  return WINCODEC_ERR_CODECNOTHUMBNAIL;
}

}  // namespace wic
