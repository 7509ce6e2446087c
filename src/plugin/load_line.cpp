// Handing the host one picture line at a time, from a one-strip cache: each
// strip is read with one seek and one read, and decoded whole, when a line
// of it is first asked for.
#include <cstring>

#include "brackenfold_tst.h"
#include "picture_handle.h"

extern "C" int32_t zorLoadPictureGetLine(PictureHandle* handle, int32_t line,
                                         unsigned char* buffer) noexcept {
  if (handle == nullptr || !handle->described() || line < 0 || buffer == nullptr) return 0;
  tst::StripReader& strips = *handle->strips;
  const int32_t tileSize = strips.geometry().tileSize;
  // A file that shrank, or failed to read, must not pass for a short file.
  files::FileRandomSource source(handle->file.get());
  if (!strips.hold(source, line / tileSize)) return 0;
  // The strip was decoded whole when it was read: a line is one copy.
  std::memcpy(buffer, strips.line(line % tileSize), strips.geometry().lineBytes());
  return 1;
}
