#include "jobs.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>

#include "file_identity.h"

namespace batch {
namespace {

namespace fs = std::filesystem;
using files::FileIdentity;
using files::identify;

std::string outputPathFor(const std::string& input, std::size_t inputs, const std::string& output,
                          const std::string& extension) {
  const fs::path renamed = fs::path(input).replace_extension(extension);
  if (output.empty()) return renamed.string();
  if (inputs == 1) return output;
  return (fs::path(output) / renamed.filename()).string();
}

// Runs one job, whatever it throws: a job that fails in any way fails alone.
Said runOne(const Job& job, const JobRunner& run, const char* program, bool& ok) {
  std::string reason;
  try {
    return run(job, ok);
  } catch (const std::bad_alloc&) {
    reason = "not enough memory to convert it";
  } catch (const std::length_error&) {
    reason = "too large to convert";
  } catch (const std::exception& e) {
    reason = std::string("cannot be converted: ") + e.what();
  } catch (...) {
    reason = "cannot be converted";
  }
  ok = false;
  return {"", std::string(program) + ": " + job.input + ": " + reason + "\n"};
}

}  // namespace

std::vector<Job> planJobs(const std::vector<std::string>& inputs, const std::string& output,
                          const std::string& extension, bool noOutputs) {
  std::vector<Job> jobs;
  std::vector<FileIdentity> inputIds, outputIds;
  for (const std::string& input : inputs) inputIds.push_back(identify(input));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    Job job{inputs[i], "", ""};
    if (!noOutputs) {
      job.output = outputPathFor(job.input, inputs.size(), output, extension);
      if (job.output != "-") {
        const FileIdentity id = identify(job.output);
        for (std::size_t k = 0; k < inputIds.size() && job.refusal.empty(); ++k) {
          if (!id.sameFile(inputIds[k])) continue;
          job.refusal =
              k == i ? "the output " + job.output + " is the input itself"
                     : "the output " + job.output + " is the input " + inputs[k] + " of this run";
        }
        for (std::size_t k = 0; k < i && job.refusal.empty(); ++k) {
          if (!jobs[k].refusal.empty() || !id.sameFile(outputIds[k])) continue;
          job.refusal = "the output " + job.output + " is already the output of " + jobs[k].input;
        }
        outputIds.push_back(id);
      } else {
        outputIds.emplace_back();
      }
    }
    jobs.push_back(job);
  }
  return jobs;
}

bool runJobs(const std::vector<Job>& jobs, int threads, const JobRunner& run, Reporter& reporter) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> allDone{true};
  const auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      bool ok = true;
      Said said = runOne(jobs[i], run, reporter.program(), ok);
      if (!ok) allDone = false;
      reporter.done(i, std::move(said));
    }
  };
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(threads), jobs.size());
  std::vector<std::thread> workers;
  try {
    workers.reserve(count);
    for (std::size_t t = 1; t < count; ++t) workers.emplace_back(work);
  } catch (...) {
    // A thread that cannot start (too little memory for its stack, too many
    // threads) leaves its share to the threads that did.
  }
  work();  // this thread works too
  for (std::thread& worker : workers) worker.join();
  return allDone;
}

}  // namespace batch
