// A tileset's thumbnail: the file decoded strip by strip through the core,
// each strip's lines handed straight to the area scaler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "area_scaler.h"

namespace thumb {

struct Thumbnail {
  Size size{0, 0};
  std::vector<uint8_t> rgba;  // size.width * 4 bytes a line
};

// Reads the tileset at `path` and scales its picture so that its longer side
// is at most `longest`. False, with `error` saying why, when the file cannot
// be read or is not a tileset. A file that ends early is shown as the
// plug-in shows it.
bool makeThumbnail(const std::string& path, int32_t longest, Thumbnail& out, std::string& error);

}  // namespace thumb
