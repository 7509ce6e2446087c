#include "descriptor_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glycin {

std::ptrdiff_t DescriptorSource::read(uint8_t* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, into, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    // A descriptor handed over non-blocking is waited on.
    pollfd ready{fd_, POLLIN, 0};
    if (errno == EAGAIN && ::poll(&ready, 1, -1) >= 0) continue;
    error_ = errno;
    return -1;
  }
}

const char* DescriptorSource::failure() const {
  return error_ != 0 ? std::strerror(error_) : "read error";
}

}  // namespace glycin
