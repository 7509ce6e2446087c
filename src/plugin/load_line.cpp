// Handing the host one picture line at a time, from a one-strip cache: each
// strip is read with one seek and one read, and decoded whole, when a line
// of it is first asked for.
#include "brackenfold_tst.h"
#include "picture_handle.h"

extern "C" int32_t zorLoadPictureGetLine(PictureHandle* handle, int32_t line,
                                         unsigned char* buffer) noexcept {
  if (handle == nullptr || !handle->picture || line < 0 || buffer == nullptr) return 0;
  tst::RandomAccessDecoder& picture = *handle->picture;
  const tst::PictureGeometry& g = picture.geometry();
  // A file that shrank, or failed to read, must not pass for a short file.
  return picture.copyRect(0, line, g.width, 1, buffer, g.lineBytes()).isOk() ? 1 : 0;
}
