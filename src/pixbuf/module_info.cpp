// The gdk-pixbuf module's two exported functions: what the format is, and
// where its incremental loading lives. It reads tilesets and never writes.
#include "format_names.h"
#include "incremental_load.h"

namespace {

// Version 20 (bytes 0x14, 0x00) and a tile type 1 to 6 (bytes 4 and 5); the
// tile count in bytes 2 and 3 may be anything. A 'z' in the mask means a
// zero byte, which a C string cannot hold in the prefix itself.
// (Octal escapes: three digits at most, so the letters after them stand.)
const GdkPixbufModulePattern kSignature[] = {
    {const_cast<char*>("\024zxx\001z"), const_cast<char*>(" zxx z"), 100},
    {const_cast<char*>("\024zxx\002z"), const_cast<char*>(" zxx z"), 100},
    {const_cast<char*>("\024zxx\003z"), const_cast<char*>(" zxx z"), 100},
    {const_cast<char*>("\024zxx\004z"), const_cast<char*>(" zxx z"), 100},
    {const_cast<char*>("\024zxx\005z"), const_cast<char*>(" zxx z"), 100},
    {const_cast<char*>("\024zxx\006z"), const_cast<char*>(" zxx z"), 100},
    {nullptr, nullptr, 0}};

const gchar* const kMimeTypes[] = {tst::kMimeType, nullptr};
const gchar* const kExtensions[] = {tst::kFileExtension, nullptr};

}  // namespace

extern "C" G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->begin_load = pixbuf::beginLoad;
  module->stop_load = pixbuf::stopLoad;
  module->load_increment = pixbuf::loadIncrement;
}

extern "C" G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  // gdk-pixbuf only reads these; its fields are not const for old reasons.
  info->name = const_cast<gchar*>(tst::kFileExtension);
  info->signature = const_cast<GdkPixbufModulePattern*>(kSignature);
  info->description = const_cast<gchar*>(tst::kFormatLabel);
  info->mime_types = const_cast<gchar**>(kMimeTypes);
  info->extensions = const_cast<gchar**>(kExtensions);
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("MIT");
}
