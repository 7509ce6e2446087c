#include "program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace batch {

void reserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int reserved = open("/dev/null", O_RDONLY);
      if (reserved >= 0 && reserved != fd) close(reserved);
    }
  }
}

int threadsFor(const CommonOptions& options) {
  if (options.jobs > 0) return options.jobs;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int wrongUsage(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, problem.c_str(),
               program);
  return 2;
}

bool outputFolderUsable(const char* program, const CommonOptions& options) {
  if (options.output.empty() || options.output == "-" || options.inputs.size() < 2) return true;
  struct stat status;
  if (stat(options.output.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
  std::fprintf(stderr, "%s: %s: not a directory (-o with several inputs names one)\n", program,
               options.output.c_str());
  return false;
}

namespace {

// Prints `text` to standard output: the status for --help or --version.
int printAndExit(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int answerBeforeRunning(Parsed parsed, const char* program, const char* usage,
                        const std::string& problem) {
  switch (parsed) {
    case Parsed::kHelp:
      return printAndExit(usage);
    case Parsed::kVersion:
      return printAndExit(std::string(program) + " " BRACKENFOLD_VERSION "\n");
    case Parsed::kWrong:
      return wrongUsage(program, problem);
    case Parsed::kRun:
      break;
  }
  return kRunOn;
}

}  // namespace batch
