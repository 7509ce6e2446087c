// tst2png: converts Brackenfold tilesets to PNG through the plug-in, calling
// its entry points exactly as a host picture application does.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "conversion.h"
#include "jobs.h"
#include "options.h"
#include "output_file.h"
#include "plugin_host.h"
#include "plugin_location.h"
#include "program.h"
#include "reporter.h"
#include "temporary_files.h"

int main(int argc, char** argv) {
  batch::reserveStandardDescriptors();
  using namespace tst2png;
  Options options;
  std::string error;
  const batch::Parsed parsed = parseArguments(argc, argv, options, error);
  const int answered = batch::answerBeforeRunning(parsed, "tst2png", kUsage, error);
  if (answered != batch::kRunOn) return answered;
  const batch::CommonOptions& common = options.common;
  if (!options.info && options.tiles.empty() && !batch::outputFolderUsable("tst2png", common))
    return 2;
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
  if (plugin->api().getPluginInfo(ZOR_INTERFACE_VERSION, label, sizeof label - 1, extension,
                                  sizeof extension, &flags) != 1) {
    std::fprintf(stderr, "tst2png: plug-in %s declines interface version %d\n", pluginPath.c_str(),
                 ZOR_INTERFACE_VERSION);
    return 1;
  }

  const std::vector<batch::Job> jobs =
      batch::planJobs(common.inputs, common.output, ".png", options.info || !options.tiles.empty());
  Settings settings;
  settings.info = options.info;
  settings.json = options.json;
  settings.tiles = options.tiles;
  settings.tsx = options.tsx;
  settings.quiet = common.quiet;
  settings.level = options.level;
  settings.newFileMode = files::newFileMode();
  settings.newFolderMode = files::newFolderMode();
  bool allDone = false;
  std::string outputProblem;
  bool outputFailed = false;
  {
    // With the PNG itself on standard output, the per-file lines go to
    // standard error. Progress is for a person watching a terminal; only
    // then are the inputs' headers read ahead for its total.
    const bool watched = !options.info && isatty(STDERR_FILENO) != 0;
    const int64_t pixels = watched ? totalPixels(jobs) : 0;
    batch::Reporter reporter("tst2png", common.output == "-" ? stderr : stdout,
                             watched && (jobs.size() > 1 || pixels >= batch::kLargePicture),
                             jobs.size(), {"million pixels", 1e6, pixels});
    const Converter converter(plugin->api(), label, settings, temporaries, reporter);
    allDone = batch::runJobs(
        jobs, batch::threadsFor(common),
        [&converter](const batch::Job& job, bool& ok) { return converter.run(job, ok); }, reporter);
    outputFailed = reporter.outputFailed(outputProblem);
  }
  if (outputFailed) {
    std::fprintf(stderr, "tst2png: cannot write to standard output: %s\n", outputProblem.c_str());
    return 1;
  }
  return allDone ? 0 : 1;
}
