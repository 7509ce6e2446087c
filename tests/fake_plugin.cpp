// Stand-in plug-ins that misbehave in one chosen way, so that a host's
// handling of each failure can be tested: built once per FAKE_* variant.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "brackenfold_tst.h"

struct PictureHandle {
  std::string path;
};

extern "C" {

ZOR_API int32_t zorGetPluginInfo(int32_t, char* label, int32_t size, char* extension, int32_t,
                                 int32_t* flags) noexcept {
#if defined(FAKE_DECLINES_VERSION)
  (void)label, (void)size, (void)extension, (void)flags;
  return 0;
#else
  std::strncpy(label, "Fake", static_cast<std::size_t>(size));
  std::memcpy(extension, "tst", 4);
  *flags = 1;
  return 1;
#endif
}

ZOR_API PictureHandle* zorLoadPictureInit(const char* path) noexcept {
#if defined(FAKE_REPLACES_FILE)
  // Another one-tile tileset is renamed over the file as it is opened.
  const std::string other = std::string(path) + ".other";
  std::FILE* file = std::fopen(other.c_str(), "wb");
  const unsigned char header[6] = {20, 0, 1, 0, 3, 0};
  const std::string pixels(3072, '\x55');
  if (file == nullptr) return nullptr;
  const bool written = std::fwrite(header, 1, 6, file) == 6 &&
                       std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  if (std::fclose(file) != 0 || !written || std::rename(other.c_str(), path) != 0) return nullptr;
#endif
  return new PictureHandle{path};
}

ZOR_API int32_t zorLoadPictureGetInfo(PictureHandle*, int32_t* type, int32_t* width,
                                      int32_t* height, int32_t* dpi, int32_t* bpp, int32_t* bpl,
                                      int32_t* cmap, char*, int32_t) noexcept {
  *type = 3, *width = 32, *height = 32, *dpi = 68, *bpp = 32, *bpl = 128, *cmap = 0;
  return 1;
}

// Refuses line 5 of its 32 x 32 picture (a one-tile tileset's); one variant
// cuts the file to its header first, as if it shrank while it was read;
// another changes a byte of it there and gives every line.
ZOR_API int32_t zorLoadPictureGetLine(PictureHandle* handle, int32_t line,
                                      unsigned char* buffer) noexcept {
  std::memset(buffer, 200, 128);
#if defined(FAKE_SHRINKS_FILE)
  if (line == 5 && truncate(handle->path.c_str(), 6) != 0) return 1;
#elif defined(FAKE_CHANGES_FILE)
  // A byte is written into the file while it is read; every line is given.
  if (line == 5) {
    std::FILE* file = std::fopen(handle->path.c_str(), "r+b");
    if (file != nullptr) {
      std::fseek(file, 100, SEEK_SET);
      std::fputc(7, file);
      std::fclose(file);
    }
  }
  return 1;
#else
  (void)handle;
#endif
  return line == 5 ? 0 : 1;
}

ZOR_API int32_t zorLoadPictureGetColormap(PictureHandle*, unsigned char*) noexcept {
  return 0;
}
ZOR_API void zorLoadPictureExit(PictureHandle* handle) noexcept {
  delete handle;
}
ZOR_API int32_t zorSavePictureIsSupported(int32_t, int32_t, int32_t, int32_t) noexcept {
  return 0;
}
ZOR_API PictureHandle* zorSavePictureInit(const char*, int32_t, int32_t, int32_t, int32_t, int32_t*,
                                          char*, int32_t) noexcept {
  return nullptr;
}
ZOR_API int32_t zorSavePicturePutLine(PictureHandle*, int32_t, const unsigned char*) noexcept {
  return 0;
}
#if !defined(FAKE_MISSING_SYMBOL)
ZOR_API void zorSavePictureExit(PictureHandle*) noexcept {}
#endif
}
