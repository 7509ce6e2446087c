#include "file_identity.h"

#include <sys/stat.h>

#include <filesystem>

#include "output_file.h"

namespace files {

bool FileIdentity::sameFile(const FileIdentity& other) const {
  if (exists && other.exists) return device == other.device && inode == other.inode;
  return path == other.path;
}

FileIdentity identify(const std::string& path) {
  namespace fs = std::filesystem;
  FileIdentity id;
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    id.exists = true;
    id.device = status.st_dev;
    id.inode = status.st_ino;
  }
  std::error_code ignored;
  id.path = fs::weakly_canonical(fs::absolute(followLinks(path), ignored), ignored).string();
  return id;
}

}  // namespace files
