#include "positioned_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace python {

std::ptrdiff_t PositionedSource::read(uint8_t* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::pread(fd_, into, size, static_cast<off_t>(offset_));
    if (got >= 0) {
      offset_ += got;
      return got;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    return -1;
  }
}

const char* PositionedSource::failure() const {
  return error_ != 0 ? std::strerror(error_) : "read error";
}

}  // namespace python
