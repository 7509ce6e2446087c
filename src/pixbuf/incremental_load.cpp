#include "incremental_load.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "format.h"
#include "pixel_memory.h"
#include "stream_decoder.h"

namespace pixbuf {
namespace {

using Event = tst::StreamDecoder::Event;

class TilesetLoad {
 public:
  TilesetLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
              GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData)
      : sizeFunc_(sizeFunc),
        preparedFunc_(preparedFunc),
        updatedFunc_(updatedFunc),
        userData_(userData) {}
  ~TilesetLoad() {
    if (picture_ != nullptr) g_object_unref(picture_);
  }
  TilesetLoad(const TilesetLoad&) = delete;
  TilesetLoad& operator=(const TilesetLoad&) = delete;

  // The decoder's events until it wants more bytes or is done: bytes pushed
  // as they come, then the end of the file.
  bool take(const guchar* bytes, std::size_t size, GError** error);
  bool finish(GError** error);

 private:
  // Acts on one event; false (with `error` set) when the load fails.
  bool handle(Event event, GError** error);
  bool startPicture(GError** error);

  GdkPixbufModuleSizeFunc sizeFunc_;
  GdkPixbufModulePreparedFunc preparedFunc_;
  GdkPixbufModuleUpdatedFunc updatedFunc_;
  gpointer userData_;

  tst::StreamDecoder decoder_;
  bool informationOnly_ = false;  // the caller asked for the size alone
  GdkPixbuf* picture_ = nullptr;
};

// The one place a status becomes gdk-pixbuf's error. Its sentence takes
// memory; without any, a sentence that needs none still reports the failure.
gboolean fail(const tst::Status& status, GError** error) noexcept {
  const GdkPixbufError code = status.notATileset() ? GDK_PIXBUF_ERROR_CORRUPT_IMAGE
                              : status.code() == tst::Status::Code::kOutOfMemory
                                  ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY
                                  : GDK_PIXBUF_ERROR_FAILED;
  try {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, tst::describe(status).c_str());
  } catch (...) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code,
                        "the tileset cannot be loaded, and there is not enough memory to say why");
  }
  return FALSE;
}

bool TilesetLoad::take(const guchar* bytes, std::size_t size, GError** error) {
  for (;;) {
    if (informationOnly_) return true;
    std::size_t taken = 0;
    const Event event = decoder_.push(bytes, size, taken);
    bytes += taken;
    size -= taken;
    // Once the picture is whole, the rest of the file is never shown.
    if (event == Event::kNeedMore || event == Event::kDone) return true;
    if (!handle(event, error)) return false;
  }
}

bool TilesetLoad::finish(GError** error) {
  for (;;) {
    if (informationOnly_) return true;
    const Event event = decoder_.finish();
    if (event == Event::kDone) return true;
    if (!handle(event, error)) return false;
  }
}

bool TilesetLoad::handle(Event event, GError** error) {
  switch (event) {
    case Event::kHeader:
      return startPicture(error);
    case Event::kStrip:
      if (updatedFunc_ != nullptr) {
        const tst::PictureGeometry& g = decoder_.geometry();
        updatedFunc_(picture_, 0, decoder_.stripFirstLine(), g.width, g.tileSize, userData_);
      }
      return true;
    case Event::kFailed:
      return fail(decoder_.status(), error);
    default:
      return true;
  }
}

bool TilesetLoad::startPicture(GError** error) {
  const tst::PictureGeometry& g = decoder_.geometry();
  int width = g.width, height = g.height;
  if (sizeFunc_ != nullptr) {
    sizeFunc_(&width, &height, userData_);
    // A requested size of nothing means the caller wanted the size alone.
    if (width == 0 || height == 0) {
      informationOnly_ = true;
      return true;
    }
  }
  // Any other requested size is gdk-pixbuf's to scale to: the picture is
  // made at its own size, as the plug-in shows it.
  const std::size_t stride = g.lineBytes();
  // Zeroed, so that lines not yet decoded show transparent, not stale memory.
  const PixelMemory memory = allocatePixels(static_cast<gsize>(g.height) * stride);
  if (memory.pixels == nullptr) return fail(tst::Status::outOfMemory(g.width, g.height), error);
  picture_ = gdk_pixbuf_new_from_data(memory.pixels, GDK_COLORSPACE_RGB, TRUE, 8, g.width, g.height,
                                      static_cast<int>(stride), memory.release, memory.releaseData);
  decoder_.setOutput(memory.pixels, stride);
  // Kept with the picture, so that saving it gives the file back.
  const tst::TilesetHeader& header = decoder_.info().header;
  char number[8];
  std::snprintf(number, sizeof number, "%d", header.tileType);
  gdk_pixbuf_set_option(picture_, tst::kTileTypeKey, number);
  std::snprintf(number, sizeof number, "%d", header.tileCount);
  gdk_pixbuf_set_option(picture_, tst::kTileCountKey, number);
  if (preparedFunc_ != nullptr) preparedFunc_(picture_, nullptr, userData_);
  return true;
}

gboolean unexpected(GError** error) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                      "The tileset loader failed unexpectedly");
  return FALSE;
}

}  // namespace

gpointer beginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData,
                   GError** error) noexcept {
  auto* load = new (std::nothrow) TilesetLoad(sizeFunc, preparedFunc, updatedFunc, userData);
  if (load == nullptr) fail(tst::Status::outOfMemory(), error);
  return load;
}

gboolean loadIncrement(gpointer context, const guchar* bytes, guint size, GError** error) noexcept {
  if (context == nullptr || (bytes == nullptr && size > 0)) return unexpected(error);
  return static_cast<TilesetLoad*>(context)->take(bytes, size, error) ? TRUE : FALSE;
}

gboolean stopLoad(gpointer context, GError** error) noexcept {
  if (context == nullptr) return unexpected(error);
  TilesetLoad* load = static_cast<TilesetLoad*>(context);
  const bool loaded = load->finish(error);
  delete load;
  return loaded ? TRUE : FALSE;
}

}  // namespace pixbuf
