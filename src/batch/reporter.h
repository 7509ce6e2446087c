// Everything a converter (tst2png, png2tst) says while it runs: each
// input's lines, whole and in input order however many files convert at
// once, and, when standard error is a terminal, one updating line of
// progress for a batch or a large picture. A failed write of its lines to
// standard output is kept, to be reported.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace batch {

struct Said {
  std::string out;  // for the output stream
  std::string err;  // for standard error
};

// A single picture of this many pixels or more earns a progress line.
constexpr int64_t kLargePicture = 4'000'000;

// What a converter counts as it works, for its progress line: "12.0 of 40.3
// million pixels", or, where the total is not known beforehand, "52 tiles".
struct Measure {
  const char* unit;    // "million pixels", "tiles"
  double scale = 1;    // what one unit counts
  int64_t total = -1;  // -1: not known beforehand
};

class Reporter {
 public:
  // `program` names the converter in every line. `out` is where per-file
  // lines go (standard output, or standard error when the output itself goes
  // to standard output). Progress, on standard error, is shown when
  // `progress` is set (a person watches a terminal, and the run takes a
  // while), counting `files` and `measure`; when no thread can be started to
  // keep it up to date, there is none.
  Reporter(const char* program, std::FILE* out, bool progress, std::size_t files, Measure measure);
  ~Reporter();  // the progress line is cleared
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Input `index` is done: what it says is printed once every earlier input
  // has printed its own.
  void done(std::size_t index, Said said);
  // Counts work done in the measure's unit, for the progress line.
  void count(int64_t done) { done_ += done; }

  const char* program() const { return program_; }

  // Whether a write of the reporter's own lines to standard output failed;
  // `reason` says why. (When the output itself goes to standard output, the
  // job that writes it reports its failure.)
  bool outputFailed(std::string& reason);

 private:
  void print(std::FILE* stream, const std::string& text);
  void tick();
  void drawProgress();
  void clearProgress();

  const char* program_;
  std::FILE* out_;
  std::mutex mutex_;
  std::map<std::size_t, Said> waiting_;  // finished out of order
  std::size_t next_ = 0;                 // the next input to print
  int stdoutError_ = 0;

  bool progress_;
  const std::size_t files_;
  const Measure measure_;
  std::atomic<int64_t> done_{0};
  bool lineShown_ = false;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread ticker_;
};

}  // namespace batch
