// A tileset's picture read by offset, for hosts that ask for lines in any
// order and any rectangle (the plug-in's host line by line, WIC by
// rectangle): the header checked once, then strips read as they are needed,
// with one read each where the source allows. Strips wanted whole and full
// width are decoded straight into the caller's memory; others go through one
// strip held for the next call. The picture is the input as measured: bytes
// it never held are the key colour, and bytes it gained since are never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "header_check.h"
#include "random_access_source.h"
#include "status.h"
#include "strip_buffer.h"

namespace tst {

class RandomAccessDecoder {
 public:
  // `inputSize` is the input's length as measured now.
  RandomAccessDecoder(RandomAccessSource& source, int64_t inputSize,
                      PixelOrder order = PixelOrder::kRgba)
      : source_(source), inputSize_(inputSize), order_(order) {}

  // Reads and checks the header: kOk with info() filled, or why not.
  Status readHeader();
  const TilesetInfo& info() const { return info_; }
  const PictureGeometry& geometry() const { return info_.geometry; }

  // Copies `rows` lines from line `top`, columns `left` to left + width - 1,
  // into `out`, `stride` bytes a line. The columns must lie in the picture
  // and the lines at 0 or below; lines past the picture are served as the
  // input lays them out. kInputShrank when the input holds fewer bytes than
  // it did when measured; kInputFailed when the source fails.
  Status copyRect(int32_t left, int32_t top, int32_t width, int32_t rows, uint8_t* out,
                  std::size_t stride);

 private:
  // Reads the bytes the input holds of strip `index` into the raw buffer.
  Status read(int64_t index, std::size_t& available);
  Status hold(int64_t index);
  // copyRect's way for whatever the strip held cannot serve.
  Status copyStrips(int32_t left, int32_t top, int32_t width, int32_t rows, uint8_t* out,
                    std::size_t stride);

  RandomAccessSource& source_;
  int64_t inputSize_;
  PixelOrder order_;
  TilesetInfo info_;
  std::optional<StripBuffer> strip_;  // made at the first strip
  int64_t held_ = -1;                 // the strip whose lines are held, or -1
};

}  // namespace tst
