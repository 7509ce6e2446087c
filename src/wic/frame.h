// The one frame of a decoded tileset: 32bppRGBA at 68 dpi, handed out by
// CopyPixels in any rectangle and stride.
#pragma once

#include <wincodec.h>

#include <memory>

#include "decoded_picture.h"

namespace wic {

// A new frame over `picture`, with one reference; null when memory runs out.
IWICBitmapFrameDecode* newFrame(std::shared_ptr<const DecodedPicture> picture);

// Copies `rect` (the whole picture when null) of `picture` into `buffer`,
// `stride` bytes a line, checking both as WIC's own decoders do.
HRESULT copyPixels(const DecodedPicture& picture, const WICRect* rect, UINT stride, UINT bufferSize,
                   BYTE* buffer);

}  // namespace wic
