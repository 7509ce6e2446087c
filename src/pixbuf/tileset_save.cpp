#include "tileset_save.h"

#include <cerrno>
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

// Runs a save; whatever it throws (memory for a sentence, say) becomes an
// error, so that nothing ends the program that saves.
template <typename Save>
gboolean guarded(GError** error, Save save) noexcept {
  try {
    return save();
  } catch (...) {
    if (error == nullptr || *error == nullptr) {
      g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                          "not enough memory to save the tileset");
    }
    return FALSE;
  }
}

// Makes the whole tileset of the pixbuf in memory, with the options given:
// TRUE with `file` filled, or FALSE with `error` set. Everything the picture
// and the options can refuse is found here, before a byte is written.
gboolean encode(GdkPixbuf* picture, gchar** keys, gchar** values, tst::TilesetBytes& file,
                GError** error) {
  // Where each value came from, for a refusal to name; they outlive the save.
  const std::string askedType = std::string("the option ") + tst::kTileTypeKey;
  const std::string askedCount = std::string("the option ") + tst::kTileCountKey;
  const std::string recordedType = std::string("the pixbuf's option ") + tst::kTileTypeKey;
  const std::string recordedCount = std::string("the pixbuf's option ") + tst::kTileCountKey;
  tst::SaveRequest request;
  for (int i = 0; keys != nullptr && keys[i] != nullptr; ++i) {
    const char* value = values != nullptr && values[i] != nullptr ? values[i] : "";
    if (std::strcmp(keys[i], tst::kTileTypeKey) == 0) {
      request.tileType = tst::GivenSetting::text(value, askedType.c_str());
    } else if (std::strcmp(keys[i], tst::kTileCountKey) == 0) {
      request.tileCount = tst::GivenSetting::text(value, askedCount.c_str());
    } else {
      return fail(GDK_PIXBUF_ERROR_BAD_OPTION,
                  std::string("a tileset takes the options ") + tst::kTileTypeKey + " and " +
                      tst::kTileCountKey + ", not " + keys[i],
                  error);
    }
  }
  // What the pixbuf was loaded as (or what its owner set since), read by
  // the same rule: a value there that is no tile type or count is refused,
  // where it is used.
  request.recordedType = tst::GivenSetting::text(gdk_pixbuf_get_option(picture, tst::kTileTypeKey),
                                                 recordedType.c_str());
  request.recordedCount = tst::GivenSetting::text(
      gdk_pixbuf_get_option(picture, tst::kTileCountKey), recordedCount.c_str());
  // The request is refused before the picture is copied or looked at.
  tst::EncodeSettings settings;
  tst::Status status = tst::readSaveRequest(request, settings);
  if (!status.isOk()) return fail(GDK_PIXBUF_ERROR_BAD_OPTION, tst::describe(status), error);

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
  status = tst::saveTileset(view, request, file);
  if (status.isOk()) return TRUE;
  return fail(status.code() == tst::Status::Code::kOutOfMemory
                  ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                  : GDK_PIXBUF_ERROR_FAILED,
              tst::describe(status), error);
}

}  // namespace

// gdk-pixbuf has opened (and emptied) the file before this is called, and
// deletes it when this fails: the saver cannot keep an existing file, but it
// writes nothing unless the whole tileset is made.
gboolean saveTileset(FILE* out, GdkPixbuf* picture, gchar** keys, gchar** values,
                     GError** error) noexcept {
  return guarded(error, [&]() -> gboolean {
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
  });
}

// The callback is called once, with the whole tileset, or never.
gboolean saveTilesetToCallback(GdkPixbufSaveFunc save, gpointer userData, GdkPixbuf* picture,
                               gchar** keys, gchar** values, GError** error) noexcept {
  return guarded(error, [&]() -> gboolean {
    tst::TilesetBytes file;
    if (!encode(picture, keys, values, file, error)) return FALSE;
    return save(reinterpret_cast<const gchar*>(file.data()), file.size(), error, userData);
  });
}

gboolean isSaveOptionSupported(const gchar* key) noexcept {
  return key != nullptr &&
         (std::strcmp(key, tst::kTileTypeKey) == 0 || std::strcmp(key, tst::kTileCountKey) == 0);
}

}  // namespace pixbuf
