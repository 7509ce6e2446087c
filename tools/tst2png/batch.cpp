#include "batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "input_facts.h"
#include "output_file.h"
#include "picture_geometry.h"

namespace tst2png {
namespace {

namespace fs = std::filesystem;

// What makes two paths one file: the same device and inode where the file
// exists, else the same absolute path once links are followed.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;

  bool sameFile(const FileIdentity& other) const {
    if (exists && other.exists) return device == other.device && inode == other.inode;
    return path == other.path;
  }
};

FileIdentity identify(const std::string& path) {
  FileIdentity id;
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    id.exists = true;
    id.device = status.st_dev;
    id.inode = status.st_ino;
  }
  std::error_code ignored;
  id.path = fs::weakly_canonical(fs::absolute(followLinks(path), ignored), ignored).string();
  return id;
}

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
    const std::optional<tst::TilesetHeader> header = readHeader(job.input);
    const std::optional<tst::PictureGeometry> g =
        header ? tst::describePicture(*header) : std::nullopt;
    if (g) total += static_cast<int64_t>(g->width) * g->height;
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
