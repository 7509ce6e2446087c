#include "tileset_save.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "format.h"
#include "tileset_encoder.h"

namespace pixbuf {
namespace {

struct Unref {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};

gboolean fail(GdkPixbufError code, const std::string& message, GError** error) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, code, message.c_str());
  return FALSE;
}

// A whole number from `low` to `high`, or 0.
int number(const char* text, int low, int high) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return 0;
  return static_cast<int>(value);
}

// Encodes the pixbuf, with the options given: `file` filled, or FALSE.
gboolean encode(GdkPixbuf* picture, gchar** keys, gchar** values, tst::TilesetBytes& file,
                GError** error) {
  tst::SaveRequest request;
  for (int i = 0; keys != nullptr && keys[i] != nullptr; ++i) {
    const bool type = std::strcmp(keys[i], tst::kTileTypeKey) == 0;
    const bool count = std::strcmp(keys[i], tst::kTileCountKey) == 0;
    if (!type && !count) {
      return fail(
          GDK_PIXBUF_ERROR_BAD_OPTION,
          std::string("a tileset takes the options tile-type and tile-count, not ") + keys[i],
          error);
    }
    const int value = type ? number(values[i], tst::kFirstTileType, tst::kLastTileType)
                           : number(values[i], 1, tst::kMaxTileCount);
    if (value == 0) {
      return fail(GDK_PIXBUF_ERROR_BAD_OPTION,
                  std::string(keys[i]) + " takes a number from 1 to " +
                      std::to_string(type ? tst::kLastTileType : tst::kMaxTileCount) + ", not " +
                      (values[i] != nullptr ? values[i] : ""),
                  error);
    }
    (type ? request.tileType : request.tileCount) = value;
  }
  // What the pixbuf was loaded as, when it came from a tileset.
  request.recordedType = number(gdk_pixbuf_get_option(picture, tst::kTileTypeKey), 1, 6);
  request.recordedCount =
      number(gdk_pixbuf_get_option(picture, tst::kTileCountKey), 1, tst::kMaxTileCount);

  // The encoder takes 8-bit RGBA; an opaque pixbuf gains an alpha channel.
  std::unique_ptr<GdkPixbuf, Unref> withAlpha;
  if (!gdk_pixbuf_get_has_alpha(picture)) {
    withAlpha.reset(gdk_pixbuf_add_alpha(picture, FALSE, 0, 0, 0));
    if (withAlpha == nullptr)
      return fail(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "not enough memory", error);
    picture = withAlpha.get();
  }
  if (gdk_pixbuf_get_bits_per_sample(picture) != 8 || gdk_pixbuf_get_n_channels(picture) != 4) {
    return fail(GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION, "a tileset is made of 8-bit RGBA pictures",
                error);
  }
  const tst::PictureView view{gdk_pixbuf_read_pixels(picture), gdk_pixbuf_get_width(picture),
                              gdk_pixbuf_get_height(picture),
                              static_cast<std::size_t>(gdk_pixbuf_get_rowstride(picture))};
  const tst::Status status = tst::saveTileset(view, request, file);
  if (status.isOk()) return TRUE;
  return fail(status.code() == tst::Status::Code::kOutOfMemory
                  ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                  : GDK_PIXBUF_ERROR_FAILED,
              tst::describe(status), error);
}

}  // namespace

gboolean saveTileset(FILE* out, GdkPixbuf* picture, gchar** keys, gchar** values,
                     GError** error) noexcept {
  tst::TilesetBytes file;
  if (!encode(picture, keys, values, file, error)) return FALSE;
  errno = 0;
  if (std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
    return fail(GDK_PIXBUF_ERROR_FAILED,
                std::string("cannot write the tileset: ") +
                    (errno != 0 ? std::strerror(errno) : "write error"),
                error);
  }
  return TRUE;
}

gboolean saveTilesetToCallback(GdkPixbufSaveFunc save, gpointer userData, GdkPixbuf* picture,
                               gchar** keys, gchar** values, GError** error) noexcept {
  tst::TilesetBytes file;
  if (!encode(picture, keys, values, file, error)) return FALSE;
  return save(reinterpret_cast<const gchar*>(file.data()), file.size(), error, userData);
}

gboolean isSaveOptionSupported(const gchar* key) noexcept {
  return key != nullptr &&
         (std::strcmp(key, tst::kTileTypeKey) == 0 || std::strcmp(key, tst::kTileCountKey) == 0);
}

}  // namespace pixbuf
