// The per-file record behind the opaque PictureHandle of the host interface.
#pragma once

#include <cstdint>
#include <optional>

#include "brackenfold_tst.h"
#include "input_file.h"
#include "random_access_decoder.h"

struct PictureHandle {
  files::FileStream file;  // the file being read or written
  int32_t width = 0;       // the writer's width argument
  // Reader only: the file read by offset, and from a successful GetInfo on,
  // its picture as measured then, with the one strip held.
  files::FileRandomSource source;
  std::optional<tst::RandomAccessDecoder> picture;
};

namespace zor {

// A fresh record with every field zero, no stream and no strip held; null
// when memory runs out. Deleting it closes its stream and releases its strip
// buffer.
PictureHandle* newPictureHandle();

}  // namespace zor
