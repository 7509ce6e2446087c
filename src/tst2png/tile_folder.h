// A tileset's tiles written as PNGs, DIR/00000.png, DIR/00001.png, ..., into
// a temporary folder beside DIR that becomes DIR only when every tile is
// written: DIR is made, or replaces an empty folder, so a failure or an
// interruption leaves what was there, and no tile is ever mixed with files
// already in a folder.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "temporary_files.h"

namespace tst2png {

class TileFolder {
 public:
  // Checks `folder` (what is there must be an empty folder, or nothing) and
  // makes the temporary one: null with `error` saying why not.
  // New files and folders get `fileMode` and `folderMode`.
  static std::unique_ptr<TileFolder> open(const std::string& folder, mode_t fileMode,
                                          mode_t folderMode, files::TemporaryFiles& temporaries,
                                          std::string& error);
  ~TileFolder();
  TileFolder(const TileFolder&) = delete;
  TileFolder& operator=(const TileFolder&) = delete;

  // Writes tile `index`: `tileSize` lines of RGBA pixels `stride` bytes
  // apart, as a PNG in the smallest colour type that keeps every pixel
  // exact, recording `tileType`, at zlib level `level` (-1: the measured
  // settings).
  bool writeTile(int32_t index, const uint8_t* pixels, std::size_t stride, int32_t tileSize,
                 int32_t tileType, int level, std::string& error);

  // Puts the tiles in place: the temporary folder renamed over the target.
  bool finish(std::string& error);

 private:
  TileFolder(files::TemporaryFiles& temporaries, std::string temporary, std::string target,
             mode_t folderMode, mode_t fileMode)
      : temporaries_(temporaries),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        folderMode_(folderMode),
        fileMode_(fileMode) {}

  files::TemporaryFiles& temporaries_;
  std::string temporary_;  // "" once put in place
  std::string target_;
  mode_t folderMode_, fileMode_;
};

}  // namespace tst2png
