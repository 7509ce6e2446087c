#include "temporary_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace files {
namespace {

// The watcher only waits, removes files and re-raises: a small stack, so that
// it starts even under a tight limit on address space.
constexpr std::size_t kWatcherStack = 64 * 1024;

// The signals that would end the run and can be caught; the faults a
// program raises on itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) cannot
// wait for a thread. One the program was started with ignored (nohup
// ignores SIGHUP, a script's background job SIGINT) stays ignored: it is not
// taken, since a blocked signal is kept, not discarded, and taking it would
// make it deadly.
sigset_t takenSignals() {
  sigset_t set;
  sigemptyset(&set);
  std::vector<int> deadly = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,   SIGUSR1,
                             SIGUSR2, SIGVTALRM, SIGPROF, SIGPOLL, SIGXCPU, SIGSTKFLT, SIGPWR};
  for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) deadly.push_back(rt);
  for (int signal : deadly) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

TemporaryFiles::TemporaryFiles(std::string namePrefix) : namePrefix_(std::move(namePrefix)) {
  signal(SIGXFSZ, SIG_IGN);
  const sigset_t set = takenSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signals_ = signalfd(-1, &set, SFD_CLOEXEC);
  stop_ = eventfd(0, EFD_CLOEXEC);
  pthread_attr_t attributes;
  bool started = false;
  if (signals_ >= 0 && stop_ >= 0 && pthread_attr_init(&attributes) == 0) {
    pthread_attr_setstacksize(&attributes, kWatcherStack);
    started = pthread_create(&watcher_, &attributes, &TemporaryFiles::watchIn, this) == 0;
    pthread_attr_destroy(&attributes);
  }
  // Without a watcher the signals act as usual again, with no clean-up; the
  // run itself goes on.
  if (!started) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  watching_ = started;
}

void* TemporaryFiles::watchIn(void* self) {
  static_cast<TemporaryFiles*>(self)->watch();
  return nullptr;
}

TemporaryFiles::~TemporaryFiles() {
  if (watching_) {
    const uint64_t one = 1;
    if (write(stop_, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) {
      pthread_join(watcher_, nullptr);
    } else {
      pthread_detach(watcher_);
    }
  }
  if (signals_ >= 0) close(signals_);
  if (stop_ >= 0) close(stop_);
  std::lock_guard<std::mutex> lock(mutex_);
  removeAll();
}

void TemporaryFiles::removeAll() {
  for (const std::string& path : paths_) unlink(path.c_str());
  for (const std::string& folder : folders_) rmdir(folder.c_str());
}

void TemporaryFiles::watch() {
  pollfd waits[2] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((waits[1].revents & POLLIN) != 0) return;
    signalfd_siginfo info;
    if ((waits[0].revents & POLLIN) == 0 ||
        read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
      continue;
    }
    {
      // Held to the end: no temporary file is created or renamed after this.
      mutex_.lock();
      removeAll();
    }
    const int signal = static_cast<int>(info.ssi_signo);
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    std::_Exit(128 + signal);  // only if the signal somehow did not end the process
  }
}

int TemporaryFiles::create(const std::string& folder, mode_t mode, std::string& path,
                           std::string& error) {
  const std::string pattern =
      (folder.empty() ? std::string(".") : folder) + "/" + namePrefix_ + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  std::lock_guard<std::mutex> lock(mutex_);
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (fchmod(fd, mode) != 0) {
    error = std::strerror(errno);
    close(fd);
    unlink(name.data());
    return -1;
  }
  path = name.data();
  paths_.insert(path);
  return fd;
}

bool TemporaryFiles::commit(const std::string& path, const std::string& target,
                            std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (rename(path.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  paths_.erase(path);
  return true;
}

void TemporaryFiles::discard(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  unlink(path.c_str());
  paths_.erase(path);
}

bool TemporaryFiles::createFolder(const std::string& target, std::string& path,
                                  std::string& error) {
  std::string trimmed = target;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? ""
                                                        : trimmed.substr(0, slash);
  const std::string pattern = parent + "/" + namePrefix_ + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  std::lock_guard<std::mutex> lock(mutex_);
  if (mkdtemp(name.data()) == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  path = name.data();
  folders_.insert(path);
  return true;
}

int TemporaryFiles::createIn(const std::string& folder, const std::string& name, mode_t mode,
                             std::string& error) {
  const std::string path = folder + "/" + name;
  std::lock_guard<std::mutex> lock(mutex_);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  paths_.insert(path);
  return fd;
}

void TemporaryFiles::forgetFilesIn(const std::string& folder, bool remove) {
  const std::string inside = folder + "/";
  for (auto at = paths_.lower_bound(inside); at != paths_.end() && at->rfind(inside, 0) == 0;) {
    if (remove) unlink(at->c_str());
    at = paths_.erase(at);
  }
}

bool TemporaryFiles::commitFolder(const std::string& folder, const std::string& target, mode_t mode,
                                  std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (chmod(folder.c_str(), mode) != 0 || rename(folder.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  forgetFilesIn(folder, false);
  folders_.erase(folder);
  return true;
}

void TemporaryFiles::discardFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  forgetFilesIn(folder, true);
  rmdir(folder.c_str());
  folders_.erase(folder);
}

}  // namespace files
