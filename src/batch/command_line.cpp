#include "command_line.h"

#include <cerrno>
#include <cstdlib>

namespace batch {

bool parseNumber(const std::string& text, int low, int high, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

Parsed parseCommandLine(int argc, char** argv, const std::vector<OwnOption>& own,
                        const std::string& inputs, CommonOptions& options, std::string& error) {
  bool help = false, version = false;
  const auto ownOption = [&own](const std::string& name) -> const OwnOption* {
    for (const OwnOption& option : own) {
      for (const std::string& known : option.names)
        if (known == name) return &option;
    }
    return nullptr;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasValue = true;
    } else if (arg.size() > 2 && (arg.rfind("-j", 0) == 0 || arg.rfind("-o", 0) == 0)) {
      value = arg.substr(2);
      arg = arg.substr(0, 2);
      hasValue = true;
    }
    const OwnOption* mine = ownOption(arg);
    const bool takesValue =
        arg == "-o" || arg == "-j" || arg == "--jobs" || (mine != nullptr && mine->takesValue);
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
    if (mine != nullptr) {
      if (!mine->apply(value, error)) return Parsed::kWrong;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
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
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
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
    error = "no input " + inputs + " given";
    return Parsed::kWrong;
  }
  return Parsed::kRun;
}

}  // namespace batch
