#include "reporter.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace batch {
namespace {

// A batch, or a single picture this large, earns a progress line.
constexpr int64_t kLargePicture = 4'000'000;

}  // namespace

Reporter::Reporter(std::FILE* out, bool progress, std::size_t files, int64_t pixels)
    : out_(out),
      progress_(progress && (files > 1 || pixels >= kLargePicture)),
      files_(files),
      totalPixels_(pixels) {
  if (progress_) {
    // Shown once now, however soon the run ends; then kept up to date.
    drawProgress();
    ticker_ = std::thread([this] { tick(); });
  }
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
  if (stdoutError_ == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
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
  std::snprintf(line, sizeof line, "\rtst2png: %zu of %zu files, %.1f of %.1f million pixels\033[K",
                next_ + waiting_.size(), files_, static_cast<double>(pixels_.load()) / 1e6,
                static_cast<double>(totalPixels_) / 1e6);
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
