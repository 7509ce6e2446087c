// The one frame of a tileset: 32bppRGBA at 68 dpi, handed out by
// CopyPixels in any rectangle and stride.
#pragma once

#include <wincodec.h>

#include <memory>

#include "stream_picture.h"

namespace wic {

// A new frame over `picture`, with one reference; null when memory runs out.
IWICBitmapFrameDecode* newFrame(std::shared_ptr<StreamPicture> picture);

}  // namespace wic
