#include "input_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "picture_geometry.h"

namespace tst2png {
namespace {

// A descriptor opened without waiting (a FIFO with no writer would hold the
// open), or -1 with errno set.
int openWithoutWaiting(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Reads up to kHeaderSize bytes; how many it got.
std::size_t readHeaderBytes(const std::string& path, uint8_t* bytes) {
  const int fd = openWithoutWaiting(path);
  if (fd < 0) return 0;
  struct stat status;
  std::size_t got = 0;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    while (got < tst::kHeaderSize) {
      const ssize_t n = read(fd, bytes + got, tst::kHeaderSize - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  close(fd);
  return got;
}

}  // namespace

std::string whyNotOpened(const std::string& path) {
  const int fd = openWithoutWaiting(path);
  if (fd < 0) return std::strerror(errno);
  struct stat status;
  std::string reason = "the plug-in cannot open it";
  if (fstat(fd, &status) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    reason = std::strerror(EISDIR);
  } else if (S_ISFIFO(status.st_mode)) {
    reason = "is a FIFO, not a regular file";
  } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    reason = "is a device, not a regular file";
  } else if (S_ISSOCK(status.st_mode)) {
    reason = "is a socket, not a regular file";
  }
  close(fd);
  return reason;
}

std::optional<tst::TilesetHeader> readHeader(const std::string& path) {
  uint8_t bytes[tst::kHeaderSize];
  return tst::parseHeader(bytes, readHeaderBytes(path, bytes));
}

std::string headerProblem(const std::string& path) {
  uint8_t bytes[tst::kHeaderSize];
  std::string problem;
  tst::describeTileset(bytes, readHeaderBytes(path, bytes), &problem);
  return problem;
}

}  // namespace tst2png
