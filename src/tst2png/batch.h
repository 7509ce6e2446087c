// A run's inputs as jobs: where each one's PNG goes, which outputs must not
// be written, and converting them on several threads at once.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion.h"
#include "options.h"

namespace tst2png {

// One job per input, in order. An output is refused when it is one of the
// run's inputs (whatever links lead to it), or the output of an earlier
// input: nothing the user gave, and nothing this run writes, is overwritten.
std::vector<Job> planJobs(const Options& options);

// The pixels of every input's picture, as far as their headers tell.
int64_t totalPixels(const std::vector<Job>& jobs);

// Runs the jobs on `threads` threads, each job on a handle of its own; what
// each says is reported in input order. True when every job succeeded.
bool runJobs(const std::vector<Job>& jobs, int threads, const Converter& converter,
             Reporter& reporter);

}  // namespace tst2png
