// The one frame of a tileset: 32bppBGRA at the format's resolution, handed
// out by CopyPixels in any rectangle and stride.
#pragma once

#include <wincodec.h>

#include "stream_picture.h"

namespace wic {

// A new frame over `picture`, with one reference; null when memory runs out.
// The frame holds a reference to `owner`, which keeps the picture.
IWICBitmapFrameDecode* newFrame(IUnknown* owner, StreamPicture* picture);

}  // namespace wic
