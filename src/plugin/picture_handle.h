// The per-file record behind the opaque PictureHandle of the host interface.
#pragma once

#include <cstdint>
#include <optional>

#include "brackenfold_tst.h"
#include "input_file.h"
#include "strip_buffer.h"

struct PictureHandle {
  files::FileStream file;  // the file being read or written
  int32_t width = 0;       // the writer's width argument
  // Reader only, from a successful GetInfo on: the picture's geometry and
  // the one strip (one picture row of tiles) held, raw and decoded.
  std::optional<tst::StripBuffer> strip;
  int64_t stripOffset = -1;  // file offset of the strip held; -1 when none
  int64_t fileSize = 0;      // length of the file as measured when described

  bool described() const { return strip.has_value(); }
  const tst::PictureGeometry& geometry() const { return strip->geometry(); }
};

namespace zor {

// A fresh record with every field zero, no stream and no strip held; null
// when memory runs out. Deleting it closes its stream and releases its strip
// buffer.
PictureHandle* newPictureHandle();

}  // namespace zor
