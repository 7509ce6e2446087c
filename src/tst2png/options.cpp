#include "options.h"

#include <cerrno>
#include <cstdlib>

namespace tst2png {

const char* const kUsage =
    "usage: tst2png [OPTION]... INPUT.tst...\n"
    "\n"
    "Converts each Brackenfold tileset to PNG through the plug-in, in the\n"
    "smallest PNG colour type that keeps every pixel exact.\n"
    "\n"
    "  -o OUTPUT      the PNG to write for a single input (- for standard output),\n"
    "                 or the directory for several (default: INPUT with .png in\n"
    "                 place of .tst)\n"
    "  -j N           convert N files at once (default: one a processor)\n"
    "  --level N      compression from 0 (fastest) to 9 (smallest); by default the\n"
    "                 settings measured best for the time on tile art\n"
    "  --quiet        no line for each converted file\n"
    "  --info         print each input's picture description; convert nothing\n"
    "  --plugin PATH  the plug-in library to load (default: the one installed with\n"
    "                 tst2png); a name without a slash is a file in this folder\n"
    "  --help         show this text\n"
    "  --version      show the version\n";

namespace {

bool parseNumber(const std::string& text, int low, int high, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

Parsed parseArguments(int argc, char** argv, Options& options, std::string& error) {
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    // "--level=9" and "-j4" carry their value with them.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasValue = true;
    } else if (arg.size() > 2 && (arg.rfind("-j", 0) == 0 || arg.rfind("-o", 0) == 0)) {
      value = arg.substr(2);
      arg = arg.substr(0, 2);
      hasValue = true;
    }
    const bool takesValue =
        arg == "--plugin" || arg == "-o" || arg == "-j" || arg == "--jobs" || arg == "--level";
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return Parsed::kWrong;
      }
      value = argv[++i];
    } else if (!takesValue && hasValue) {
      error = "option " + arg + " takes no value";
      return Parsed::kWrong;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--plugin") {
      options.plugin = value;
    } else if (arg == "-o") {
      if (value.empty()) {
        error = "-o needs a file name, not an empty one";
        return Parsed::kWrong;
      }
      options.output = value;
    } else if (arg == "-j" || arg == "--jobs") {
      if (!parseNumber(value, 1, 1024, options.jobs)) {
        error = "-j takes a number of files from 1 to 1024, not " + value;
        return Parsed::kWrong;
      }
    } else if (arg == "--level") {
      if (!parseNumber(value, 0, 9, options.level)) {
        error = "--level takes a number from 0 to 9, not " + value;
        return Parsed::kWrong;
      }
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (arg == "--info") {
      options.info = true;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) options.inputs.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return Parsed::kWrong;
    } else {
      options.inputs.push_back(arg);
    }
  }
  if (help) return Parsed::kHelp;
  if (version) return Parsed::kVersion;
  if (options.inputs.empty()) {
    error = "no input tileset given";
    return Parsed::kWrong;
  }
  if (options.output == "-" && options.inputs.size() > 1 && !options.info) {
    error = "-o - writes one PNG; name a directory for several inputs";
    return Parsed::kWrong;
  }
  return Parsed::kRun;
}

}  // namespace tst2png
