#include "incremental_load.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "decode_session.h"
#include "pixel_memory.h"

namespace pixbuf {
namespace {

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

  bool take(const guchar* bytes, std::size_t size, GError** error);
  bool finish(GError** error);

 private:
  bool startPicture(GError** error);
  void decodeNextStrip();
  bool fail(GdkPixbufError code, std::string message, GError** error);

  GdkPixbufModuleSizeFunc sizeFunc_;
  GdkPixbufModulePreparedFunc preparedFunc_;
  GdkPixbufModuleUpdatedFunc updatedFunc_;
  gpointer userData_;

  tst::DecodeSession session_;
  bool started_ = false;          // the header was acted on
  bool informationOnly_ = false;  // the caller asked for the size alone
  GdkPixbuf* picture_ = nullptr;
  guchar* pixels_ = nullptr;
  std::size_t stride_ = 0;
  // Once a file is known not to load, every later call says why again.
  GdkPixbufError failureCode_ = GDK_PIXBUF_ERROR_FAILED;
  std::string failure_;
};

bool TilesetLoad::fail(GdkPixbufError code, std::string message, GError** error) {
  failureCode_ = code;
  failure_ = std::move(message);
  g_set_error_literal(error, GDK_PIXBUF_ERROR, code, failure_.c_str());
  return false;
}

bool TilesetLoad::take(const guchar* bytes, std::size_t size, GError** error) {
  if (!failure_.empty()) return fail(failureCode_, failure_, error);
  for (;;) {
    if (informationOnly_) return true;
    const std::size_t taken = session_.push(bytes, size);
    bytes += taken;
    size -= taken;
    if (session_.headerChecked() && !started_ && !startPicture(error)) return false;
    if (session_.stripReady()) {
      decodeNextStrip();
    } else if (size == 0 || taken == 0) {
      return true;  // all taken, or the picture is whole and the rest is never shown
    }
  }
}

bool TilesetLoad::startPicture(GError** error) {
  started_ = true;
  if (session_.faulty()) {
    return fail(GDK_PIXBUF_ERROR_CORRUPT_IMAGE, tst::notATileset(session_.header()), error);
  }
  const tst::PictureGeometry& g = session_.geometry();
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
  stride_ = g.lineBytes();
  // Zeroed, so that lines not yet decoded show transparent, not stale memory.
  const PixelMemory memory = allocatePixels(static_cast<gsize>(g.height) * stride_);
  pixels_ = memory.pixels;
  if (pixels_ == nullptr) {
    return fail(GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                "Not enough memory for a " + std::to_string(g.width) + " x " +
                    std::to_string(g.height) + " tileset picture",
                error);
  }
  picture_ =
      gdk_pixbuf_new_from_data(pixels_, GDK_COLORSPACE_RGB, TRUE, 8, g.width, g.height,
                               static_cast<int>(stride_), memory.release, memory.releaseData);
  if (preparedFunc_ != nullptr) preparedFunc_(picture_, nullptr, userData_);
  return true;
}

void TilesetLoad::decodeNextStrip() {
  const int32_t firstLine = session_.nextLine();
  session_.decodeStripInto(pixels_ + static_cast<std::size_t>(firstLine) * stride_, stride_);
  if (updatedFunc_ != nullptr) {
    const tst::PictureGeometry& g = session_.geometry();
    updatedFunc_(picture_, 0, firstLine, g.width, g.tileSize, userData_);
  }
}

bool TilesetLoad::finish(GError** error) {
  if (!failure_.empty()) return fail(failureCode_, failure_, error);
  if (informationOnly_) return true;
  // The file ended: the strips it did not complete show what it holds.
  session_.endInput();
  if (!started_ && !startPicture(error)) return false;
  if (informationOnly_) return true;
  while (session_.stripReady()) decodeNextStrip();
  return true;
}

gboolean outOfMemory(GError** error) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                      "Not enough memory to load the tileset");
  return FALSE;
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
  if (load == nullptr) outOfMemory(error);
  return load;
}

gboolean loadIncrement(gpointer context, const guchar* bytes, guint size, GError** error) noexcept {
  if (context == nullptr || (bytes == nullptr && size > 0)) return unexpected(error);
  try {
    return static_cast<TilesetLoad*>(context)->take(bytes, size, error) ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return outOfMemory(error);
  } catch (...) {
    return unexpected(error);
  }
}

gboolean stopLoad(gpointer context, GError** error) noexcept {
  if (context == nullptr) return unexpected(error);
  std::unique_ptr<TilesetLoad> load(static_cast<TilesetLoad*>(context));
  try {
    return load->finish(error) ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return outOfMemory(error);
  } catch (...) {
    return unexpected(error);
  }
}

}  // namespace pixbuf
