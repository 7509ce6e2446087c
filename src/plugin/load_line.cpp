// Handing the host one picture line at a time, from a one-strip cache: each
// strip is read with one seek and one read, and decoded whole, when a line
// of it is first asked for.
#include <cstring>

#include "brackenfold_tst.h"
#include "picture_handle.h"

namespace {

// Makes sure strip `stripIndex` is the one held, read and decoded. The
// picture is the file as measured when it was described: bytes the file
// gained since are never read, and bytes it never had are the key colour.
// False, with no strip held, when the file yields fewer bytes than it held
// when it was measured (it shrank, or the read failed).
bool holdStrip(PictureHandle& handle, int64_t stripIndex) {
  const tst::PictureGeometry& g = handle.geometry();
  const int64_t offset = g.stripOffset(stripIndex);
  if (offset == handle.stripOffset) return true;
  handle.stripOffset = -1;
  const std::size_t wanted = g.stripBytesHeld(stripIndex, handle.fileSize);
  if (wanted > 0) {
    if (!files::seekTo(handle.file.get(), offset)) return false;
    if (std::fread(handle.strip->raw(), 1, wanted, handle.file.get()) < wanted) return false;
  }
  handle.strip->decode(wanted);
  handle.stripOffset = offset;
  return true;
}

}  // namespace

extern "C" int32_t zorLoadPictureGetLine(PictureHandle* handle, int32_t line,
                                         unsigned char* buffer) noexcept {
  if (handle == nullptr || !handle->described() || line < 0 || buffer == nullptr) return 0;
  const int32_t tileSize = handle->geometry().tileSize;
  if (!holdStrip(*handle, line / tileSize)) return 0;
  // The strip was decoded whole when it was read: a line is one copy.
  std::memcpy(buffer, handle->strip->line(line % tileSize), handle->geometry().lineBytes());
  return 1;
}
