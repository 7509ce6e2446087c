// Saving a GdkPixbuf as a tileset: gdk-pixbuf's save and save_to_callback,
// with the options "tile-type" and "tile-count". Where they are not given,
// the pixbuf's own options (set when it was loaded from a tileset) say, else
// the picture does, by the core's rule (SaveRequest). Everything the options
// and the picture can refuse is refused before a byte is written. None lets
// a C++ exception out, and every FALSE return sets its error.
#pragma once

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstdio>

namespace pixbuf {

gboolean saveTileset(FILE* file, GdkPixbuf* picture, gchar** keys, gchar** values,
                     GError** error) noexcept;

gboolean saveTilesetToCallback(GdkPixbufSaveFunc save, gpointer userData, GdkPixbuf* picture,
                               gchar** keys, gchar** values, GError** error) noexcept;

gboolean isSaveOptionSupported(const gchar* key) noexcept;

}  // namespace pixbuf
