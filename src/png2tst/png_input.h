// png2tst's inputs: a PNG opened and known for one before any work, and the
// sizes a tileset's picture (or one tile) can have, checked from a PNG's
// header before its picture is allocated.
#pragma once

#include <cstdint>
#include <string>

#include "input_file.h"
#include "status.h"

namespace png2tst {

// Opens the PNG at `path`, its first bytes checked: null with `error` saying
// why when it cannot be opened or is no PNG (a tileset given in its place is
// named as one, with the tool that reads it).
files::FileStream openPng(const std::string& path, std::string& error);

// Why a PNG of width x height cannot be a tileset's picture (of tiles of
// `tileType`'s size, or of either size for 0), or "" when it can be.
std::string pictureSizeRefusal(uint32_t width, uint32_t height, int tileType);

// The status's sentence without its lead (what comes before the first ": "),
// to follow a lead of png2tst's own.
std::string reasonAfterLead(const tst::Status& status);

}  // namespace png2tst
