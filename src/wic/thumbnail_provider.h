// Explorer's thumbnail handler for tilesets: initialised with the file's
// stream, it draws the picture shrunk to the size asked for, by the same
// alpha-weighted area averaging as the Linux thumbnailer.
#pragma once

#include <windows.h>

namespace wic {

// A new thumbnail provider with one reference, as IUnknown; null when memory
// runs out.
IUnknown* newThumbnailProvider();

}  // namespace wic
