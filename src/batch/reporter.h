// Everything a converter (tst2png, png2tst) says while it runs: each
// input's lines, whole and in input order however many files convert at
// once, and, when standard error is a terminal, one updating line of
// progress for a batch or a large picture. A failed write to standard output
// is kept, to be reported.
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

class Reporter {
 public:
  // `out` is where per-file lines go (standard output, or standard error
  // when the PNG itself goes to standard output). Progress, on standard
  // error, is shown when `progress` is set (standard error is a terminal)
  // for a batch, or for `pixels` enough to take a while.
  Reporter(std::FILE* out, bool progress, std::size_t files, int64_t pixels);
  ~Reporter();  // the progress line is cleared
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Input `index` is done: what it says is printed once every earlier input
  // has printed its own.
  void done(std::size_t index, Said said);
  // Counts picture pixels written, for the progress line.
  void addPixels(int64_t pixels) { pixels_ += pixels; }

  // Whether a write to standard output failed; `reason` says why.
  bool outputFailed(std::string& reason);

 private:
  void print(std::FILE* stream, const std::string& text);
  void tick();
  void drawProgress();
  void clearProgress();

  std::FILE* out_;
  std::mutex mutex_;
  std::map<std::size_t, Said> waiting_;  // finished out of order
  std::size_t next_ = 0;                 // the next input to print
  int stdoutError_ = 0;

  const bool progress_;
  const std::size_t files_;
  const int64_t totalPixels_;
  std::atomic<int64_t> pixels_{0};
  bool lineShown_ = false;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread ticker_;
};

}  // namespace batch
