// Loading a tileset into a GdkPixbuf from bytes as they arrive: gdk-pixbuf's
// begin_load, load_increment and stop_load. None of them lets a C++
// exception out, and every FALSE return sets its error.
#pragma once

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

namespace pixbuf {

gpointer beginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData,
                   GError** error) noexcept;

gboolean loadIncrement(gpointer context, const guchar* bytes, guint size, GError** error) noexcept;

// Ends the load and releases its context. A file that ended early is
// finished as the plug-in shows it: whatever the file does not hold is
// transparent.
gboolean stopLoad(gpointer context, GError** error) noexcept;

}  // namespace pixbuf
