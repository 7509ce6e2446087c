// png2tst: makes Brackenfold tilesets of PNGs, the way back from tst2png.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "conversion.h"
#include "jobs.h"
#include "options.h"
#include "output_file.h"
#include "program.h"
#include "reporter.h"
#include "temporary_files.h"

int main(int argc, char** argv) {
  batch::reserveStandardDescriptors();
  using namespace png2tst;
  Options options;
  std::string error;
  const batch::Parsed parsed = parseArguments(argc, argv, options, error);
  const int answered = batch::answerBeforeRunning(parsed, "png2tst", kUsage, error);
  if (answered != batch::kRunOn) return answered;
  const batch::CommonOptions& common = options.common;
  if (!batch::outputFolderUsable("png2tst", common)) return 2;
  // Before any other thread: it takes the signals that would leave debris.
  files::TemporaryFiles temporaries(".png2tst-");
  const std::vector<batch::Job> jobs = batch::planJobs(common.inputs, common.output, ".tst", false);
  bool allDone = false;
  std::string outputProblem;
  bool outputFailed = false;
  {
    // With the tileset itself on standard output, the per-file lines go to
    // standard error.
    batch::Reporter reporter("png2tst", common.output == "-" ? stderr : stdout,
                             isatty(STDERR_FILENO) != 0 && jobs.size() > 1, jobs.size(), {"tiles"});
    const Converter converter(options, files::newFileMode(), temporaries, reporter);
    allDone = batch::runJobs(
        jobs, batch::threadsFor(common),
        [&converter](const batch::Job& job, bool& ok) { return converter.run(job, ok); }, reporter);
    outputFailed = reporter.outputFailed(outputProblem);
  }
  if (outputFailed) {
    std::fprintf(stderr, "png2tst: cannot write to standard output: %s\n", outputProblem.c_str());
    return 1;
  }
  return allDone ? 0 : 1;
}
