// What tst2png itself knows of an input, all from one descriptor: the
// header checked by the core (for its checks and for the record the PNG
// keeps), the file's size, and its identity and times, so that a file
// replaced or changed before the plug-in has read it is refused rather than
// described by two files' facts.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "header_check.h"
#include "input_file.h"
#include "status.h"

namespace tst2png {

struct InputFacts {
  files::FileStream file;  // held open to the end, so the file stays the same file
  struct stat before = {};
  tst::Status header;  // kOk, or why the file is no tileset
  tst::TilesetInfo info;
  bool isPng = false;  // no tileset, but a PNG: tst2png's output, not its input

  int64_t bytes() const { return static_cast<int64_t>(before.st_size); }
};

// Opens `path` once and reads its facts: false with `error` saying why when
// it cannot be opened or read. A file that is no tileset is not an error
// here: `header` says so.
bool readFacts(const std::string& path, InputFacts& facts, std::string& error);

// Why what the plug-in opened at `path` may not be the file the facts were
// read from ("" when it is that file, unchanged): the path now names
// another file, or the file changed.
std::string changedSince(const std::string& path, const InputFacts& facts);

// The file's size now, through the descriptor; -1 when it cannot be told.
int64_t sizeNow(const InputFacts& facts);

}  // namespace tst2png
