#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace files {
namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string systemError() {
  return std::strerror(errno);
}

}  // namespace

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

mode_t newFolderMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

std::string followLinks(const std::string& path) {
  std::string current = path;
  // The system's own limit on links in a row, so a loop ends.
  for (int hops = 0; hops < 40; ++hops) {
    std::vector<char> target(4096);
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current;
    const std::string next(target.data(), static_cast<std::size_t>(length));
    current = next[0] == '/' ? next : folderOf(current) + "/" + next;
  }
  return current;
}

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path, mode_t mode,
                                             TemporaryFiles& temporaries, std::string& error) {
  if (path == "-") {
    if (isatty(STDOUT_FILENO)) {
      error = "standard output is a terminal; redirect it to a file or a pipe";
      return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(temporaries, stdout, false, "", "-"));
  }
  const std::string target = followLinks(path);
  // A link still, after as many links as the system follows: a loop, which
  // must not be replaced by a file.
  struct stat status;
  if ((lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) ||
      (stat(target.c_str(), &status) != 0 && errno == ELOOP)) {
    error = std::strerror(ELOOP);
    return nullptr;
  }
  const bool exists = stat(target.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    return nullptr;
  }
  if (exists && !S_ISREG(status.st_mode)) {
    // A device, a pipe or a terminal: there is no file to replace.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (stream == nullptr) {
      error = systemError();
      if (fd >= 0) close(fd);
      return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(temporaries, stream, true, "", target));
  }
  // A file that is replaced keeps its permissions.
  std::string temporary;
  const int fd = temporaries.create(folderOf(target), exists ? status.st_mode & 07777 : mode,
                                    temporary, error);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    error = systemError();
    close(fd);
    temporaries.discard(temporary);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(temporaries, stream, true, temporary, target));
}

OutputFile::~OutputFile() {
  if (owned_ && stream_ != nullptr) std::fclose(stream_);
  if (!temporary_.empty()) temporaries_.discard(temporary_);
}

bool OutputFile::finish(std::string& error) {
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  const int flushError = errno;
  bool closed = true;
  if (owned_) {
    closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
  }
  if (!flushed || !closed) {
    error = std::strerror(!flushed && flushError != 0 ? flushError : errno);
    return false;
  }
  if (temporary_.empty()) return true;
  if (!temporaries_.commit(temporary_, target_, error)) return false;
  temporary_.clear();
  return true;
}

}  // namespace files
