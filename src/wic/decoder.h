// The WIC decoder: WIC finds it by the patterns registered for the tileset
// header, asks whether it can decode a stream, then has it decode one. A
// tileset is one frame, 32bppBGRA at the format's resolution: the plug-in's
// picture in Windows' byte order.
#pragma once

#include <wincodec.h>

namespace wic {

// A new decoder with one reference, or null when memory runs out.
IWICBitmapDecoder* newDecoder();

}  // namespace wic
