// Opening a tileset, describing it to the host as one picture, and closing it.
#include <memory>

#include "brackenfold_tst.h"
#include "label_copy.h"
#include "picture_handle.h"
#include "plugin_constants.h"

extern "C" PictureHandle* zorLoadPictureInit(const char* filename) noexcept {
  std::unique_ptr<PictureHandle> handle(zor::newPictureHandle());
  if (handle == nullptr) return nullptr;
  handle->file = files::openForReading(filename);
  if (handle->file == nullptr) return nullptr;
  handle->source = files::FileRandomSource(handle->file.get());
  return handle.release();
}

extern "C" int32_t zorLoadPictureGetInfo(PictureHandle* handle, int32_t* pictureType,
                                         int32_t* width, int32_t* height, int32_t* dpi,
                                         int32_t* bitsPerPixel, int32_t* bytesPerLine,
                                         int32_t* hasColormap, char* label,
                                         int32_t labelMaxSize) noexcept {
  if (handle == nullptr || pictureType == nullptr || width == nullptr || height == nullptr ||
      dpi == nullptr || bitsPerPixel == nullptr || bytesPerLine == nullptr ||
      hasColormap == nullptr || !zor::labelBufferUsable(label, labelMaxSize)) {
    return 0;
  }
  // Whatever follows, an earlier description no longer holds.
  handle->picture.reset();
  const int64_t fileSize = files::measureAndRewind(handle->file.get());
  if (fileSize < 0) return 0;
  tst::RandomAccessDecoder& picture = handle->picture.emplace(handle->source, fileSize);
  if (!picture.readHeader().isOk()) {
    handle->picture.reset();
    return 0;
  }

  const tst::PictureGeometry& g = picture.geometry();
  *pictureType = zor::kPictureTypeRead;
  *width = g.width;
  *height = g.height;
  *dpi = tst::kDpi;
  *bitsPerPixel = zor::kBitsPerPixel;
  *bytesPerLine = static_cast<int32_t>(g.lineBytes());
  *hasColormap = 0;
  zor::copyLabel(tst::kFormatLabel, label, static_cast<uint32_t>(labelMaxSize));
  return 1;
}

extern "C" int32_t zorLoadPictureGetColormap(PictureHandle* /*handle*/,
                                             unsigned char* /*colormap*/) noexcept {
  return 0;
}

extern "C" void zorLoadPictureExit(PictureHandle* handle) noexcept {
  // Closes the stream and releases the strip buffer with the record.
  delete handle;
}
