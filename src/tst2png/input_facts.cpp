#include "input_facts.h"

#include <cerrno>
#include <cstring>

#include "png_decoder.h"

namespace tst2png {
namespace {

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool readFacts(const std::string& path, InputFacts& facts, std::string& error) {
  facts.file = files::openForReading(path.c_str(), &error);
  if (facts.file == nullptr) {
    error = "cannot be opened: " + error;
    return false;
  }
  errno = 0;
  if (fstat(fileno(facts.file.get()), &facts.before) != 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  // The signature of a PNG is longer than a tileset's header.
  uint8_t head[8] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, facts.file.get());
  if (std::ferror(facts.file.get())) {
    error = std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  facts.header = tst::checkHeader(head, got, facts.info);
  facts.isPng = pngread::startsLikePng(head, got);
  return true;
}

std::string changedSince(const std::string& path, const InputFacts& facts) {
  struct stat now;
  if (stat(path.c_str(), &now) != 0 || now.st_dev != facts.before.st_dev ||
      now.st_ino != facts.before.st_ino) {
    return "the file was replaced while it was read";
  }
  if (fstat(fileno(facts.file.get()), &now) != 0 || now.st_size != facts.before.st_size ||
      !sameTime(now.st_mtim, facts.before.st_mtim) ||
      !sameTime(now.st_ctim, facts.before.st_ctim)) {
    return "the file changed while it was read";
  }
  return "";
}

int64_t sizeNow(const InputFacts& facts) {
  struct stat now;
  return fstat(fileno(facts.file.get()), &now) == 0 ? static_cast<int64_t>(now.st_size) : -1;
}

}  // namespace tst2png
