// tst2png's command line: the converters' common options and its own.
#pragma once

#include <string>

#include "command_line.h"

namespace tst2png {

extern const char* const kUsage;

struct Options {
  batch::CommonOptions common;
  std::string plugin;  // "" for the plug-in installed with tst2png
  bool info = false;
  bool json = false;  // with info: a JSON object a line
  std::string tiles;  // "": PNGs of whole pictures; else the folder for the tiles
  bool tsx = false;   // a Tiled tileset beside each PNG
  int level = -1;     // -1 for the measured settings
};

// Reads the arguments; kWrong with `error` set when they are not usable.
batch::Parsed parseArguments(int argc, char** argv, Options& options, std::string& error);

}  // namespace tst2png
