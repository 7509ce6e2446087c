#include "reporter.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace batch {

Reporter::Reporter(const char* program, std::FILE* out, bool progress, std::size_t files,
                   Measure measure)
    : program_(program), out_(out), progress_(progress), files_(files), measure_(measure) {
  if (!progress_) return;
  try {
    ticker_ = std::thread([this] { tick(); });
  } catch (const std::system_error&) {
    progress_ = false;  // no thread to keep it up to date: no line at all
    return;
  }
  // Shown once now, however soon the run ends; then kept up to date.
  std::lock_guard<std::mutex> lock(mutex_);
  drawProgress();
}

Reporter::~Reporter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  clearProgress();
}

void Reporter::print(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;
  clearProgress();
  errno = 0;
  const bool written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
  if (!written && stream == stdout && stdoutError_ == 0) stdoutError_ = errno != 0 ? errno : EIO;
}

void Reporter::done(std::size_t index, Said said) {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_[index] = std::move(said);
  for (auto at = waiting_.find(next_); at != waiting_.end(); at = waiting_.find(next_)) {
    print(out_, at->second.out);
    print(stderr, at->second.err);
    waiting_.erase(at);
    ++next_;
  }
}

bool Reporter::outputFailed(std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  errno = 0;
  if (out_ == stdout && stdoutError_ == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
    stdoutError_ = errno != 0 ? errno : EIO;
  }
  if (stdoutError_ == 0) return false;
  reason = std::strerror(stdoutError_);
  return true;
}

void Reporter::tick() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::milliseconds(100));
    if (!stopping_) drawProgress();
  }
}

void Reporter::drawProgress() {
  char line[160];
  const double done = static_cast<double>(done_.load()) / measure_.scale;
  const std::size_t finished = next_ + waiting_.size();
  if (measure_.total < 0) {
    std::snprintf(line, sizeof line, "\r%s: %zu of %zu files, %.0f %s\033[K", program_, finished,
                  files_, done, measure_.unit);
  } else {
    std::snprintf(line, sizeof line, "\r%s: %zu of %zu files, %.1f of %.1f %s\033[K", program_,
                  finished, files_, done, static_cast<double>(measure_.total) / measure_.scale,
                  measure_.unit);
  }
  std::fputs(line, stderr);
  std::fflush(stderr);
  lineShown_ = true;
}

void Reporter::clearProgress() {
  if (!lineShown_) return;
  std::fputs("\r\033[K", stderr);
  lineShown_ = false;
}

}  // namespace batch
