#include "input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tileset_decoder.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace files {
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

// The reason, for a caller that asked: one that did not (the plug-in's
// noexcept entry points) makes no string, and so cannot run out of memory.
void tell(std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
}

#if defined(_WIN32)
// Windows has no FIFOs that fopen would wait on; what is not a regular file
// (a device such as NUL or CON) is refused after the open.
FileStream openRegular(const char* path, const char* mode, std::string* why) {
  FileStream file(std::fopen(path, mode));
  if (file == nullptr) {
    tell(why, std::strerror(errno));
    return nullptr;
  }
  struct _stat64 status;
  if (_fstat64(_fileno(file.get()), &status) != 0) {
    tell(why, std::strerror(errno));
    file.reset();
  } else if ((status.st_mode & _S_IFREG) == 0) {
    tell(why, (status.st_mode & _S_IFDIR) != 0 ? std::strerror(EISDIR)
                                               : "is a device, not a regular file");
    file.reset();
  }
  return file;
}
#else
// What the path names instead of a regular file.
const char* notRegular(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(status.st_mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(status.st_mode)) return "is a socket, not a regular file";
  return "is a device, not a regular file";
}

// Opens without waiting and keeps the descriptor only for a regular file.
// The descriptor is close-on-exec, so programs the host starts do not
// inherit it.
int openRegular(const char* path, int flags, std::string* why) {
  const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    tell(why, std::strerror(errno));
    return -1;
  }
  struct stat status;
  const bool measured = ::fstat(fd, &status) == 0;
  if (!measured || !S_ISREG(status.st_mode)) {
    tell(why, measured ? notRegular(status) : std::strerror(errno));
    ::close(fd);
    return -1;
  }
  // Regular files never wait; the flag goes so the stream behaves as usual.
  const int current = ::fcntl(fd, F_GETFL);
  if (current != -1) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
  return fd;
}

FileStream streamOf(int fd, const char* mode, std::string* why) {
  if (fd < 0) return nullptr;
  FileStream file(::fdopen(fd, mode));
  if (file == nullptr) {
    tell(why, std::strerror(errno));
    ::close(fd);
  }
  return file;
}
#endif

}  // namespace

FileStream openForReading(const char* path, std::string* why) {
  if (path == nullptr) return nullptr;
#if defined(_WIN32)
  FileStream file = openRegular(path, "rb", why);
#else
  FileStream file = streamOf(openRegular(path, O_RDONLY, why), "rb", why);
#endif
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

FileStream openForWriting(const char* path) {
  if (path == nullptr) return nullptr;
#if defined(_WIN32)
  return openRegular(path, "wb", nullptr);
#else
  // Emptied only once it is known to be a regular file.
  const int fd = openRegular(path, O_WRONLY | O_CREAT, nullptr);
  if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  return streamOf(fd, "wb", nullptr);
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

bool examine(const std::string& path, tst::Status& status, tst::TilesetInfo& info,
             std::string& why) {
  const FileStream file = openForReading(path.c_str(), &why);
  if (file == nullptr) return false;
  FileSource source(file.get());
  tst::Decoder decoder(source);
  status = decoder.readHeader();
  info = decoder.info();
  return true;
}

namespace {

const char* systemReason(int error) {
  return error != 0 ? std::strerror(error) : "read error";
}

}  // namespace

std::ptrdiff_t FileSource::read(uint8_t* into, std::size_t size) {
  errno = 0;
  const std::size_t got = std::fread(into, 1, size, file_);
  if (got > 0) return static_cast<std::ptrdiff_t>(got);
  if (std::ferror(file_)) {
    error_ = errno;
    return -1;
  }
  return 0;
}

const char* FileSource::failure() const {
  return systemReason(error_);
}

std::ptrdiff_t FileRandomSource::readAt(int64_t offset, uint8_t* into, std::size_t size) {
  errno = 0;
  const std::size_t got = seekTo(file_, offset) ? std::fread(into, 1, size, file_) : 0;
  if (got == 0 && (errno != 0 || std::ferror(file_))) {
    error_ = errno;
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

const char* FileRandomSource::failure() const {
  return systemReason(error_);
}

}  // namespace files
