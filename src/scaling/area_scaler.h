// Shrinking an RGBA picture by area averaging, one source line at a time, so
// a picture of any height is scaled in bounded memory. Colours are averaged
// with each pixel weighted by its alpha (premultiplied), so transparent
// pixels, whatever colour they carry, never darken the edges next to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace thumb {

struct Size {
  int32_t width;
  int32_t height;
};

// The size of a thumbnail whose longer side is at most `longest`: the
// picture's own size when it fits, else scaled with its aspect ratio kept,
// never below one pixel.
Size thumbnailSize(Size picture, int32_t longest);

class AreaScaler {
 public:
  // Takes each scaled line, to.width pixels of R, G, B, A, as soon as it is
  // whole; false stops the scaling.
  using LineSink = std::function<bool(const uint8_t* rgba)>;

  // Scales `from` down (or keeps its size) to `to`; each side of `to` is at
  // most the same side of `from`. Only one scaled line is ever held.
  AreaScaler(Size from, Size to, LineSink sink);

  // Adds the next source line: from.width pixels of R, G, B, A. False when
  // the sink refused a line.
  bool addLine(const uint8_t* rgba);

 private:
  bool emitLine();

  Size from_, to_;
  LineSink sink_;
  // For each source column, the scaled columns it touches and by how much,
  // in units where a source pixel is to.width wide and a scaled one
  // from.width wide: integers, so the averages are exact.
  struct Share {
    int32_t column;
    uint32_t weight;
  };
  std::vector<std::vector<Share>> shares_;
  std::vector<uint64_t> line_;   // the current source line spread over scaled columns
  std::vector<uint64_t> sums_;   // the scaled line being gathered: alpha-weighted R, G, B, and A
  std::vector<uint8_t> scaled_;  // the scaled line handed to the sink
  int32_t sourceLine_ = 0;
  int32_t scaledLine_ = 0;
};

}  // namespace thumb
