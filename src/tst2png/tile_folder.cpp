#include "tile_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "colour_census.h"
#include "format.h"
#include "output_file.h"
#include "png_encoder.h"
#include "tile_names.h"

namespace tst2png {
namespace {

// Whether the folder at `path` holds anything; false with `error` when it
// cannot be read.
bool holdsFiles(const std::string& path, bool& holds, std::string& error) {
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  holds = false;
  for (const dirent* entry = readdir(folder); entry != nullptr && !holds; entry = readdir(folder)) {
    holds = std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
  }
  closedir(folder);
  return true;
}

}  // namespace

std::unique_ptr<TileFolder> TileFolder::open(const std::string& folder, mode_t fileMode,
                                             mode_t folderMode, files::TemporaryFiles& temporaries,
                                             std::string& error) {
  const std::string target = files::followLinks(folder);
  struct stat status;
  if (stat(target.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) {
      error = std::strerror(ENOTDIR);
      return nullptr;
    }
    bool holds = false;
    if (!holdsFiles(target, holds, error)) return nullptr;
    if (holds) {
      error =
          "it already holds files (tiles go into a new or empty folder, so that no stale "
          "tile joins a later assembly)";
      return nullptr;
    }
    folderMode = status.st_mode & 07777;
  } else if (errno != ENOENT) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::string temporary;
  if (!temporaries.createFolder(target, temporary, error)) return nullptr;
  return std::unique_ptr<TileFolder>(
      new TileFolder(temporaries, temporary, target, folderMode, fileMode));
}

TileFolder::~TileFolder() {
  if (!temporary_.empty()) temporaries_.discardFolder(temporary_);
}

bool TileFolder::writeTile(int32_t index, const uint8_t* pixels, std::size_t stride,
                           int32_t tileSize, int32_t tileType, int level, std::string& error) {
  pngwrite::ColourCensus census;
  for (int32_t y = 0; y < tileSize; ++y) census.addLine(pixels + y * stride, tileSize);
  if (census.colourType() == pngwrite::ColourType::kRgbKeyed && census.keyCandidateNeedsRecheck()) {
    for (int32_t y = 0; y < census.linesBeforeKey(); ++y)
      census.recheckLine(pixels + y * stride, tileSize);
  }
  const int fd = temporaries_.createIn(temporary_, batch::tileFileName(index), fileMode_, error);
  if (fd < 0) return false;
  std::FILE* out = fdopen(fd, "wb");
  if (out == nullptr) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  bool written = false;
  {
    pngwrite::PngEncoder png;
    png.addText(tst::kTileTypeKey, std::to_string(tileType));
    written = png.begin(out, static_cast<uint32_t>(tileSize), static_cast<uint32_t>(tileSize),
                        census, level);
    for (int32_t y = 0; y < tileSize && written; ++y) written = png.writeLine(pixels + y * stride);
    written = written && png.finish();
    if (!written) error = png.error();
  }
  errno = 0;
  const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
  const int flushError = errno;
  const bool closed = std::fclose(out) == 0;
  if (written && (!flushed || !closed)) {
    error = std::strerror(!flushed && flushError != 0 ? flushError : errno);
    written = false;
  }
  return written;
}

bool TileFolder::finish(std::string& error) {
  if (!temporaries_.commitFolder(temporary_, target_, folderMode_, error)) return false;
  temporary_.clear();
  return true;
}

}  // namespace tst2png
