// Whether two paths name one file, so that no program writes its output over
// its own input, whatever links lead there.
#pragma once

#include <sys/types.h>

#include <string>

namespace files {

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;  // absolute, links followed

  // The same device and inode where both exist, else the same path.
  bool sameFile(const FileIdentity& other) const;
};

FileIdentity identify(const std::string& path);

}  // namespace files
