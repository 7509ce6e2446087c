// Opening inputs the same way in every program that reads files (the
// plug-in, tst2png, the thumbnailer): regular files only, opened without
// waiting, with 64-bit offsets on every platform so that files past 2 GiB are
// measured and read correctly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "byte_source.h"
#include "header_check.h"
#include "random_access_source.h"
#include "status.h"

namespace files {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for binary reading, unbuffered: reads are whole
// strips, so a stream buffer would only add a copy. The open never waits (a
// FIFO with no writer would hold the caller forever), and anything that is
// not a regular file (a FIFO, a device, a directory) gives null at once,
// with nothing left open. With `why` given, a null result comes with the
// reason: the system's ("No such file or directory"), or what the path names
// instead ("is a FIFO, not a regular file").
FileStream openForReading(const char* path, std::string* why = nullptr);

// Opens a regular file for binary writing, creating it or emptying it. The
// open never waits either: a FIFO, a device or a directory gives null, and
// is neither emptied nor left open.
FileStream openForWriting(const char* path);

// Length of the file in bytes, leaving the position at the start; -1 on error.
int64_t measureAndRewind(std::FILE* file);

bool seekTo(std::FILE* file, int64_t offset);

// What the file at `path` holds, as the plug-in opens it: false with `why`
// set when it cannot be opened; else the status of its header through the
// core (kOk with `info` filled, why it is no tileset, or why it could not be
// read). For programs that must say why a file failed.
bool examine(const std::string& path, tst::Status& status, tst::TilesetInfo& info,
             std::string& why);

// A file as a decoder's source: its end ends the input, and a read error
// fails the picture with the system's reason.
class FileSource : public tst::ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override;
  const char* failure() const override;

 private:
  std::FILE* file_;
  int error_ = 0;  // errno of the failed read
};

// A file as a source of strips read by offset: each read is one seek and
// one read.
class FileRandomSource : public tst::RandomAccessSource {
 public:
  FileRandomSource() = default;
  explicit FileRandomSource(std::FILE* file) : file_(file) {}
  std::ptrdiff_t readAt(int64_t offset, uint8_t* into, std::size_t size) override;
  const char* failure() const override;

 private:
  std::FILE* file_ = nullptr;
  int error_ = 0;  // errno of the failed read
};

}  // namespace files
