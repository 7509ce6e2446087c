// A converter's inputs as jobs: where each one's output goes, which outputs
// must not be written, and running them on several threads at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reporter.h"

namespace batch {

struct Job {
  std::string input;
  std::string output;   // "-" for standard output; "" when nothing is written
  std::string refusal;  // why it must not run at all, or ""
};

// One job per input, in order. Each output is `output` for a single input,
// a file in the folder `output` names for several, or by default the input
// with `extension` in place of its own; none with `noOutputs`. An output is
// refused when it is one of the run's inputs (whatever links lead to it), or
// the output of an earlier input: nothing the user gave, and nothing this
// run writes, is overwritten.
std::vector<Job> planJobs(const std::vector<std::string>& inputs, const std::string& output,
                          const std::string& extension, bool noOutputs);

// Runs one job; sets `ok`, and returns what to print.
using JobRunner = std::function<Said(const Job& job, bool& ok)>;

// Runs the jobs on up to `threads` threads (this one among them, and as many
// more as can start); what each says is reported in input order. A job that
// throws fails alone, with a line that names its input. True when every job
// succeeded.
bool runJobs(const std::vector<Job>& jobs, int threads, const JobRunner& run, Reporter& reporter);

}  // namespace batch
