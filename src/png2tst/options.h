// png2tst's command line: the converters' common options and its own.
#pragma once

#include <string>

#include "command_line.h"

namespace png2tst {

extern const char* const kUsage;

struct Options {
  batch::CommonOptions common;
  int tileType = 0;     // 0: the PNG's record says
  int tileCount = 0;    // 0: the record, or the picture, says
  int alphaCutoff = 0;  // 0: only alpha 0 and 255 are taken
  std::string tiles;    // "": PNGs of whole pictures; else the folder of tiles to assemble
};

batch::Parsed parseArguments(int argc, char** argv, Options& options, std::string& error);

}  // namespace png2tst
