// Converting, or describing, one input through the plug-in: two passes over
// its lines, the first to choose the PNG's colour type, the second to write
// it, so memory stays bounded whatever the picture's height.
#pragma once

#include <sys/types.h>

#include <string>

#include "input_facts.h"
#include "jobs.h"
#include "plugin_host.h"
#include "reporter.h"
#include "temporary_files.h"

namespace tst2png {

class Lines;

struct Settings {
  bool info = false;
  bool json = false;         // with info: a JSON object a line
  std::string tiles;         // "", or the folder each tile goes to as a PNG
  bool tsx = false;          // a Tiled tileset beside each PNG
  bool quiet = false;        // no line for a converted file
  int level = -1;            // zlib level, or -1 for the measured settings
  mode_t newFileMode = 0;    // permissions of an output that did not exist
  mode_t newFolderMode = 0;  // and of a folder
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
  // What a failed job says: a line on standard error, or with --json its
  // object.
  batch::Said failure(const std::string& input, const std::string& reason, bool& ok) const;
  // The picture as a PNG at the job's output (and its .tsx beside it).
  batch::Said writePng(const batch::Job& job, const InputFacts& facts, Lines& lines,
                       bool& ok) const;
  // Each counted tile as a PNG of its own, in the tiles folder.
  batch::Said writeTiles(const std::string& input, const InputFacts& facts, Lines& lines,
                         bool& ok) const;

  const host::EntryPoints& api_;
  std::string label_;
  Settings settings_;
  files::TemporaryFiles& temporaries_;
  batch::Reporter& reporter_;
};

// The pixels of every input's picture, as far as their headers tell.
int64_t totalPixels(const std::vector<batch::Job>& jobs);

}  // namespace tst2png
