// Where a PNG goes, and how it gets there without harming what is there:
//  - "-": standard output, unless it is a terminal;
//  - a symbolic link: the file it names, by the rules below (a loop of links
//    is refused);
//  - an existing device, pipe or terminal: written straight into;
//  - a regular file, or nothing yet: a temporary file beside it, renamed
//    over it only when complete, so a failure leaves what was there.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

#include "temporary_files.h"

namespace files {

class OutputFile {
 public:
  // Opens the output `path` names, or returns null with `error` saying why.
  // `mode` is the permission a new file gets.
  static std::unique_ptr<OutputFile> open(const std::string& path, mode_t mode,
                                          TemporaryFiles& temporaries, std::string& error);
  ~OutputFile();  // an unfinished temporary file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() const { return stream_; }

  // Flushes and closes; a temporary file then takes the output's name.
  bool finish(std::string& error);

 private:
  OutputFile(TemporaryFiles& temporaries, std::FILE* stream, bool owned, std::string temporary,
             std::string target)
      : temporaries_(temporaries),
        stream_(stream),
        owned_(owned),
        temporary_(std::move(temporary)),
        target_(std::move(target)) {}

  TemporaryFiles& temporaries_;
  std::FILE* stream_;
  bool owned_;             // false for standard output, which stays open
  std::string temporary_;  // "" when written in place
  std::string target_;
};

// The permissions a new output gets: what the user's umask leaves of 0666,
// or of 0777 for a folder. (They read the umask by setting it: call them
// before any other thread starts.)
mode_t newFileMode();
mode_t newFolderMode();

// The file `path` names once every symbolic link in its last part is
// followed; `path` itself when it is no link. Used for the output's place and
// to tell whether two paths are one file.
std::string followLinks(const std::string& path);

}  // namespace files
