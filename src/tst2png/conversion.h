// Converting, or describing, one input through the plug-in: two passes over
// its lines, the first to choose the PNG's colour type, the second to write
// it, so memory stays bounded whatever the picture's height.
#pragma once

#include <sys/types.h>

#include <string>

#include "jobs.h"
#include "plugin_host.h"
#include "reporter.h"
#include "temporary_files.h"

namespace tst2png {

struct Settings {
  bool info = false;
  bool quiet = false;      // no line for a converted file
  int level = -1;          // zlib level, or -1 for the measured settings
  mode_t newFileMode = 0;  // permissions of an output that did not exist
};

class Converter {
 public:
  Converter(const host::EntryPoints& api, std::string label, Settings settings,
            files::TemporaryFiles& temporaries, batch::Reporter& reporter)
      : api_(api),
        label_(std::move(label)),
        settings_(settings),
        temporaries_(temporaries),
        reporter_(reporter) {}

  // Runs one job on a handle of its own, so jobs may run on several threads
  // at once. `ok` says whether it succeeded; the result is what to print.
  batch::Said run(const batch::Job& job, bool& ok) const;

 private:
  const host::EntryPoints& api_;
  std::string label_;
  Settings settings_;
  files::TemporaryFiles& temporaries_;
  batch::Reporter& reporter_;
};

// The pixels of every input's picture, as far as their headers tell.
int64_t totalPixels(const std::vector<batch::Job>& jobs);

}  // namespace tst2png
