// The first pass over a picture: which colours it holds, so the PNG can be
// written in the smallest colour type that keeps every pixel exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pngwrite {

// An RGBA pixel as one number: R in the low byte, A in the high one.
inline uint32_t packPixel(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Up to 256 colours and, for each, its place in a palette: a small
// open-addressing table, since a picture is looked up a pixel at a time.
class ColourTable {
 public:
  static constexpr std::size_t kMaxColours = 256;

  // The colour's index, adding it if it is new; -1 when it is new and the
  // table already holds kMaxColours colours.
  int find(uint32_t colour, bool add);
  const std::vector<uint32_t>& colours() const { return colours_; }
  void reorder(const std::vector<uint32_t>& colours);  // the same colours, new indices

 private:
  static constexpr std::size_t kSlots = 1024;  // a power of two, four times the colours
  std::vector<uint32_t> colours_;
  uint32_t keys_[kSlots] = {};
  int16_t indices_[kSlots] = {};  // 0 for an empty slot, else index + 1
};

// What the census found.
enum class ColourType {
  kPalette,   // 256 colours or fewer: indices, with alpha in a tRNS chunk
  kRgb,       // no transparency at all
  kRgbKeyed,  // one colour fully transparent, every other fully opaque: RGB
              // with that colour named in a tRNS chunk
  kRgba,      // anything else
};

class ColourCensus {
 public:
  // Counts the colours of one picture line of `width` RGBA pixels.
  void addLine(const uint8_t* rgba, int32_t width);

  // Whether the transparent colour first seen after the lines added so far
  // must be checked against those lines again (see recheckLine).
  bool keyCandidateNeedsRecheck() const { return keyed_ && linesBeforeKey_ > 0; }
  int32_t linesBeforeKey() const { return linesBeforeKey_; }
  // Checks a line seen before the first transparent pixel: an opaque pixel
  // of the transparent colour there means a key cannot stand for alpha.
  void recheckLine(const uint8_t* rgba, int32_t width);

  ColourType colourType() const;
  // For kPalette: the colours, those with alpha below 255 first, so the tRNS
  // chunk stops at the last of them.
  ColourTable& palette();
  // For kRgbKeyed: the transparent colour.
  uint32_t keyColour() const { return key_; }

 private:
  ColourTable table_;
  bool overflow_ = false;        // more than 256 colours
  bool anyTransparent_ = false;  // a pixel with alpha below 255
  bool keyed_ = true;            // transparency so far fits a single key colour
  bool haveKey_ = false;
  uint32_t key_ = 0;
  int32_t lines_ = 0;
  int32_t linesBeforeKey_ = 0;  // lines added before the first transparent pixel
  bool paletteOrdered_ = false;
};

}  // namespace pngwrite
