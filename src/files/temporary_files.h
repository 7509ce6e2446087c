// The temporary files (and folders of files) a program is writing, removed
// whatever ends the run: an
// error, or any signal that would end it and can be caught (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1 and the rest). Those signals
// (all but any the program was started with ignored) are taken by a thread
// of this object's own, which removes every temporary file still open and
// then lets the process die of the signal as it would have. SIGXFSZ is
// ignored instead, so that a file-size limit is an ordinary write error.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>

namespace files {

class TemporaryFiles {
 public:
  // Blocks the signals it takes in the calling thread, and so in every
  // thread it starts afterwards: construct it before any other thread.
  // Temporary files are named `namePrefix` and six random characters.
  explicit TemporaryFiles(std::string namePrefix);
  ~TemporaryFiles();
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  // Creates a new file, exclusively, under a short name in `folder` (so it
  // fits beside an output of any name length, on the output's file system),
  // with permissions `mode`. Returns its descriptor and sets `path`, or -1
  // with `error` set.
  int create(const std::string& folder, mode_t mode, std::string& path, std::string& error);

  // Renames the temporary file over `target`; it is no longer ours to remove.
  bool commit(const std::string& path, const std::string& target, std::string& error);

  // Removes the temporary file.
  void discard(const std::string& path);

  // A temporary folder, for outputs that are a folder of files: made
  // beside `target` (on its file system), filled with createIn, and renamed
  // over `target` (which must not exist or be empty) by commitFolder, or
  // removed with every file in it.
  bool createFolder(const std::string& target, std::string& path, std::string& error);
  // Creates the file `name` in the temporary folder `folder`, exclusively,
  // with permissions `mode`: its descriptor, or -1 with `error` set.
  int createIn(const std::string& folder, const std::string& name, mode_t mode, std::string& error);
  // Gives the folder permissions `mode` and renames it over `target`.
  bool commitFolder(const std::string& folder, const std::string& target, mode_t mode,
                    std::string& error);
  void discardFolder(const std::string& folder);

 private:
  void watch();
  static void* watchIn(void* self);
  void removeAll();  // with mutex_ held
  // Forgets (and with `remove`, removes) the files made in `folder`.
  void forgetFilesIn(const std::string& folder, bool remove);

  const std::string namePrefix_;
  std::mutex mutex_;
  std::set<std::string> paths_;
  std::set<std::string> folders_;  // removed after the files in them
  int signals_ = -1;               // a signalfd for the signals taken
  int stop_ = -1;                  // an eventfd that ends the watch
  bool watching_ = false;
  pthread_t watcher_{};
};

}  // namespace files
