#include "file_stream.h"

#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zor {
namespace {

int seek64(std::FILE* file, int64_t offset, int origin) {
#if defined(_WIN32)
  return _fseeki64(file, offset, origin);
#else
  return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

int64_t tell64(std::FILE* file) {
#if defined(_WIN32)
  return _ftelli64(file);
#else
  return static_cast<int64_t>(ftello(file));
#endif
}

#if defined(_WIN32)
// Windows has no FIFOs that fopen would wait on; what is not a regular file
// (a device such as NUL or CON) is refused after the open.
FileStream openRegular(const char* path, const char* mode) {
  FileStream file(std::fopen(path, mode));
  struct _stat64 status;
  if (file != nullptr &&
      (_fstat64(_fileno(file.get()), &status) != 0 || (status.st_mode & _S_IFREG) == 0)) {
    file.reset();
  }
  return file;
}
#else
// Opens without waiting and keeps the descriptor only for a regular file.
// The descriptor is close-on-exec, so programs the host starts do not
// inherit it.
int openRegular(const char* path, int flags) {
  const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Regular files never wait; the flag goes so the stream behaves as usual.
  const int current = ::fcntl(fd, F_GETFL);
  if (current != -1) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
  return fd;
}

FileStream streamOf(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  FileStream file(::fdopen(fd, mode));
  if (file == nullptr) ::close(fd);
  return file;
}
#endif

}  // namespace

FileStream openForReading(const char* path) {
#if defined(_WIN32)
  FileStream file = openRegular(path, "rb");
#else
  FileStream file = streamOf(openRegular(path, O_RDONLY), "rb");
#endif
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

FileStream openForWriting(const char* path) {
#if defined(_WIN32)
  return openRegular(path, "wb");
#else
  // Emptied only once it is known to be a regular file.
  const int fd = openRegular(path, O_WRONLY | O_CREAT);
  if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  return streamOf(fd, "wb");
#endif
}

int64_t measureAndRewind(std::FILE* file) {
  if (seek64(file, 0, SEEK_END) != 0) return -1;
  const int64_t size = tell64(file);
  if (seek64(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool seekTo(std::FILE* file, int64_t offset) {
  return seek64(file, offset, SEEK_SET) == 0;
}

}  // namespace zor
