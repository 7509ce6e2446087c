// The per-file record behind the opaque PictureHandle of the host interface.
#pragma once

#include <cstdint>
#include <optional>

#include "brackenfold_tst.h"
#include "input_file.h"
#include "strip_reader.h"

struct PictureHandle {
  files::FileStream file;  // the file being read or written
  int32_t width = 0;       // the writer's width argument
  // Reader only, from a successful GetInfo on: the picture's geometry, the
  // file's length as measured then, and the one strip (one picture row of
  // tiles) held.
  std::optional<tst::StripReader> strips;

  bool described() const { return strips.has_value(); }
};

namespace zor {

// A fresh record with every field zero, no stream and no strip held; null
// when memory runs out. Deleting it closes its stream and releases its strip
// buffer.
PictureHandle* newPictureHandle();

}  // namespace zor
