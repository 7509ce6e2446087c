// A converter's command line: the options tst2png and png2tst share (-o, -j,
// --quiet, --help, --version, --), each program's own, and the inputs.
// "--name=value", "-j4" and "-oOUT" carry their value with them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace batch {

struct CommonOptions {
  std::string output;  // "" for each input's own name with the new extension
  int jobs = 0;        // 0 for one a processor
  bool quiet = false;  // no line for a converted file
  std::vector<std::string> inputs;
};

// An option of the program's own: its names, whether it takes a value, and
// what it does with it (false, with `error` set, for a value it refuses).
struct OwnOption {
  std::vector<std::string> names;
  bool takesValue;
  std::function<bool(const std::string& value, std::string& error)> apply;
};

enum class Parsed { kRun, kHelp, kVersion, kWrong };

// Reads the arguments; kWrong with `error` set when they are not usable.
// `inputs` names what the inputs are, for "no input tileset given".
Parsed parseCommandLine(int argc, char** argv, const std::vector<OwnOption>& own,
                        const std::string& inputs, CommonOptions& options, std::string& error);

// A whole number from `low` to `high`; false for anything else.
bool parseNumber(const std::string& text, int low, int high, int& out);

}  // namespace batch
