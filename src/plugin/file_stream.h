// The few byte-stream operations the plug-in needs, with 64-bit offsets on
// every platform so that files past 2 GiB are measured and read correctly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace zor {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for binary reading, unbuffered: every read is one
// whole strip, so a stream buffer would only add a copy. The open never waits
// (a FIFO with no writer would hold the host forever), and anything that is
// not a regular file (a FIFO, a device, a directory) gives null at once, with
// nothing left open. Null too when the file cannot be opened.
FileStream openForReading(const char* path);

// Opens a regular file for binary writing, creating it or emptying it. The
// open never waits either: a FIFO, a device or a directory gives null, and
// is neither emptied nor left open.
FileStream openForWriting(const char* path);

// Length of the file in bytes, leaving the position at the start; -1 on error.
int64_t measureAndRewind(std::FILE* file);

bool seekTo(std::FILE* file, int64_t offset);

}  // namespace zor
