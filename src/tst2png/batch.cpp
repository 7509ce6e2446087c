#include "batch.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "file_identity.h"
#include "input_file.h"

namespace tst2png {
namespace {

namespace fs = std::filesystem;
using files::FileIdentity;
using files::identify;

std::string outputPathFor(const Options& options, const std::string& input) {
  const fs::path png = fs::path(input).replace_extension(".png");
  if (options.output.empty()) return png.string();
  if (options.inputs.size() == 1) return options.output;
  return (fs::path(options.output) / png.filename()).string();
}

}  // namespace

std::vector<Job> planJobs(const Options& options) {
  std::vector<Job> jobs;
  std::vector<FileIdentity> inputs, outputs;
  for (const std::string& input : options.inputs) inputs.push_back(identify(input));
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    Job job{options.inputs[i], "", ""};
    if (!options.info) {
      job.output = outputPathFor(options, job.input);
      if (job.output != "-") {
        const FileIdentity output = identify(job.output);
        for (std::size_t k = 0; k < inputs.size() && job.refusal.empty(); ++k) {
          if (!output.sameFile(inputs[k])) continue;
          job.refusal = k == i ? "the output " + job.output + " is the input itself"
                               : "the output " + job.output + " is the input " + options.inputs[k] +
                                     " of this run";
        }
        for (std::size_t k = 0; k < i && job.refusal.empty(); ++k) {
          if (!jobs[k].refusal.empty() || !output.sameFile(outputs[k])) continue;
          job.refusal = "the output " + job.output + " is already the output of " + jobs[k].input;
        }
        outputs.push_back(output);
      } else {
        outputs.emplace_back();
      }
    }
    jobs.push_back(job);
  }
  return jobs;
}

int64_t totalPixels(const std::vector<Job>& jobs) {
  int64_t total = 0;
  for (const Job& job : jobs) {
    tst::Status status;
    tst::TilesetInfo info;
    std::string ignored;
    if (files::examine(job.input, status, info, ignored) && status.isOk())
      total += static_cast<int64_t>(info.geometry.width) * info.geometry.height;
  }
  return total;
}

bool runJobs(const std::vector<Job>& jobs, int threads, const Converter& converter,
             Reporter& reporter) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> allDone{true};
  const auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      bool ok = true;
      Said said = converter.run(jobs[i], ok);
      if (!ok) allDone = false;
      reporter.done(i, std::move(said));
    }
  };
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(threads), jobs.size());
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < count; ++t) workers.emplace_back(work);
  work();  // this thread works too
  for (std::thread& worker : workers) worker.join();
  return allDone;
}

}  // namespace tst2png
