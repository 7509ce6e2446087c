// Zeroed memory for a picture's pixels, handed to a GdkPixbuf together with
// the function that gives it back.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace pixbuf {

struct PixelMemory {
  guchar* pixels = nullptr;  // null when memory ran out
  GdkPixbufDestroyNotify release = nullptr;
  gpointer releaseData = nullptr;
};

// `bytes` of zeroed memory. Large pictures are mapped straight from the
// system and offered huge pages: the largest tileset is 134 MB, and touching
// it in 4 KiB pages costs several times its decode.
PixelMemory allocatePixels(gsize bytes);

}  // namespace pixbuf
