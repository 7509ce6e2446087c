// Fuzzes the gdk-pixbuf loader's incremental load: the file's bytes arrive in
// fuzzer-chosen chunks, with or without callbacks, sometimes asking for the
// size alone. Besides crashes and sanitizer reports, broken promises abort:
// updates outside the picture, a FALSE without an error, a refusal of a
// header the core lays out.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "header_check.h"

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Watch {
  bool informationOnly;
  GdkPixbuf* picture = nullptr;
  int prepared = 0;
};

void onSize(int* width, int* height, gpointer data) {
  require(*width > 0 && *height > 0);
  if (static_cast<Watch*>(data)->informationOnly) *width = *height = 0;
}

void onPrepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  require(pixbuf != nullptr && watch->prepared++ == 0);
  watch->picture = pixbuf;
}

void onUpdated(GdkPixbuf* pixbuf, int x, int y, int width, int height, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  require(pixbuf == watch->picture && x >= 0 && y >= 0 && width > 0 && height > 0);
  require(x + width <= gdk_pixbuf_get_width(pixbuf) && y + height <= gdk_pixbuf_get_height(pixbuf));
}

// Feeds `size` bytes in chunks whose sizes come from `seed`; false once the
// loader refuses, with its error checked.
bool feed(GdkPixbufModule& module, gpointer context, const uint8_t* data, std::size_t size,
          uint32_t seed, bool withErrors) {
  while (size > 0) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t wanted = (seed >> 16) % 4 == 0 ? 1 : 1 + (seed >> 16) % 3000;
    const std::size_t chunk = wanted < size ? wanted : size;
    GError* error = nullptr;
    const gboolean ok = module.load_increment(context, data, static_cast<guint>(chunk),
                                              withErrors ? &error : nullptr);
    if (withErrors) require((ok == FALSE) == (error != nullptr));
    if (error != nullptr) g_error_free(error);
    if (!ok) return false;
    data += chunk;
    size -= chunk;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const uint32_t seed = data[1];
  data += 2;
  size -= 2;

  tst::TilesetInfo info;
  const std::optional<tst::PictureGeometry> geometry =
      tst::checkHeader(data, size, info).isOk() ? std::optional<tst::PictureGeometry>(info.geometry)
                                                : std::nullopt;
  Watch watch{(flags & 1) != 0};
  // Very tall pictures only have their size asked: finishing one would
  // spend each run writing a hundred megabytes of key colour.
  if (geometry && geometry->height > 1024) watch.informationOnly = true;
  const bool withCallbacks = (flags & 2) == 0, withErrors = (flags & 4) == 0;

  GdkPixbufModule module{};
  fill_vtable(&module);
  gpointer context = withCallbacks
                         ? module.begin_load(onSize, onPrepared, onUpdated, &watch, nullptr)
                         : module.begin_load(nullptr, nullptr, nullptr, nullptr, nullptr);
  require(context != nullptr);
  const bool fed = feed(module, context, data, size, seed, withErrors);
  GError* error = nullptr;
  const gboolean stopped = module.stop_load(context, withErrors ? &error : nullptr);
  if (withErrors) require((stopped == FALSE) == (error != nullptr));
  if (error != nullptr) g_error_free(error);
  // Whatever the chunks, a header the core lays out loads, and one it does
  // not is refused.
  require(fed == geometry.has_value() || size < tst::kHeaderSize);
  require((stopped == TRUE) == geometry.has_value());
  if (withCallbacks && geometry && !watch.informationOnly) require(watch.prepared == 1);
  return 0;
}
