// tst2png's command line.
#pragma once

#include <string>
#include <vector>

namespace tst2png {

extern const char* const kUsage;

struct Options {
  std::string plugin;  // "" for the plug-in installed with tst2png
  std::string output;  // "" for each input's name with .png
  bool info = false;
  bool quiet = false;
  int jobs = 0;    // 0 for one a processor
  int level = -1;  // -1 for the measured settings
  std::vector<std::string> inputs;
};

enum class Parsed { kRun, kHelp, kVersion, kWrong };

// Reads the arguments; kWrong with `error` set when they are not usable.
Parsed parseArguments(int argc, char** argv, Options& options, std::string& error);

}  // namespace tst2png
