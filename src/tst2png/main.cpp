// tst2png: converts Brackenfold tilesets to PNG through the plug-in, calling
// its entry points exactly as a host picture application does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "batch.h"
#include "conversion.h"
#include "options.h"
#include "output_file.h"
#include "plugin_host.h"
#include "plugin_location.h"
#include "reporter.h"
#include "temporary_files.h"

namespace {

constexpr int32_t kInterfaceVersion = ZOR_INTERFACE_VERSION;

// A standard descriptor the program was started without is taken by a
// read-only /dev/null: no file opened later lands on it, and every write to
// it fails, to be reported, instead of going into that file.
void reserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int reserved = open("/dev/null", O_RDONLY);
      if (reserved >= 0 && reserved != fd) close(reserved);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  reserveStandardDescriptors();
  using namespace tst2png;
  Options options;
  std::string error;
  switch (parseArguments(argc, argv, options, error)) {
    case Parsed::kHelp:
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Parsed::kVersion:
      std::printf("tst2png %s\n", BRACKENFOLD_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Parsed::kWrong:
      std::fprintf(stderr, "tst2png: %s\nTry 'tst2png --help' for more information.\n",
                   error.c_str());
      return 2;
    case Parsed::kRun:
      break;
  }
  if (!options.output.empty() && options.output != "-" && options.inputs.size() > 1 &&
      !options.info) {
    struct stat status;
    if (stat(options.output.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      std::fprintf(stderr, "tst2png: %s: not a directory (-o with several inputs names one)\n",
                   options.output.c_str());
      return 2;
    }
  }
  // Before any other thread: it takes the signals that would leave debris.
  files::TemporaryFiles temporaries(".tst2png-");

  const std::string pluginPath = pluginToLoad(options.plugin, error);
  std::unique_ptr<host::Plugin> plugin;
  if (!pluginPath.empty()) plugin = host::Plugin::load(pluginPath, error);
  if (!plugin) {
    std::fprintf(stderr, "tst2png: %s\n", error.c_str());
    return 1;
  }
  char label[64] = {};
  char extension[8] = {};
  int32_t flags = 0;
  if (plugin->api().getPluginInfo(kInterfaceVersion, label, sizeof label - 1, extension,
                                  sizeof extension, &flags) != 1) {
    std::fprintf(stderr, "tst2png: plug-in %s declines interface version %d\n", pluginPath.c_str(),
                 kInterfaceVersion);
    return 1;
  }

  const std::vector<Job> jobs = planJobs(options);
  Settings settings;
  settings.info = options.info;
  settings.quiet = options.quiet;
  settings.level = options.level;
  settings.newFileMode = files::newFileMode();
  const int threads = options.jobs > 0
                          ? options.jobs
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bool allDone = false;
  std::string outputProblem;
  bool outputFailed = false;
  {
    // With the PNG itself on standard output, the per-file lines go to
    // standard error.
    // Progress is for a person watching a terminal; only then are the
    // inputs' headers read ahead for its total.
    const bool progress = !options.info && isatty(STDERR_FILENO) != 0;
    Reporter reporter(options.output == "-" ? stderr : stdout, progress, jobs.size(),
                      progress ? totalPixels(jobs) : 0);
    const Converter converter(plugin->api(), label, settings, temporaries, reporter);
    allDone = runJobs(jobs, threads, converter, reporter);
    outputFailed = reporter.outputFailed(outputProblem);
  }
  if (outputFailed) {
    std::fprintf(stderr, "tst2png: cannot write to standard output: %s\n", outputProblem.c_str());
    return 1;
  }
  return allDone ? 0 : 1;
}
