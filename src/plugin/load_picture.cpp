// Opening a tileset, describing it to the host as one picture, and closing it.
#include <cstdio>
#include <memory>
#include <new>

#include "brackenfold_tst.h"
#include "label_copy.h"
#include "picture_handle.h"
#include "plugin_constants.h"

extern "C" PictureHandle* zorLoadPictureInit(const char* filename) noexcept {
  std::unique_ptr<PictureHandle> handle(zor::newPictureHandle());
  if (handle == nullptr) return nullptr;
  handle->file = files::openForReading(filename);
  if (handle->file == nullptr) return nullptr;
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
  handle->strips.reset();
  std::FILE* file = handle->file.get();

  const int64_t fileSize = files::measureAndRewind(file);
  if (fileSize < 0) return 0;
  tst::HeaderCheck check;
  if (!files::readHeader(file, check) || !check.ok()) return 0;
  try {
    handle->strips.emplace(check.geometry, fileSize);
  } catch (const std::bad_alloc&) {
    return 0;
  }

  const tst::PictureGeometry& g = check.geometry;
  *pictureType = zor::kPictureTypeRead;
  *width = g.width;
  *height = g.height;
  *dpi = zor::kDpi;
  *bitsPerPixel = zor::kBitsPerPixel;
  *bytesPerLine = static_cast<int32_t>(g.lineBytes());
  *hasColormap = 0;
  zor::copyLabel(zor::kFormatLabel, label, static_cast<uint32_t>(labelMaxSize));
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
