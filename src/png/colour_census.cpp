#include "colour_census.h"

#include <algorithm>
#include <cstring>

namespace pngwrite {
namespace {

std::size_t slotOf(uint32_t colour) {
  // Fibonacci hashing: the top bits of the product spread nearby colours.
  return (colour * 2654435769u) >> 22;  // 10 bits: 1024 slots
}

constexpr uint32_t kRgbMask = 0x00FFFFFF;

}  // namespace

int ColourTable::find(uint32_t colour, bool add) {
  for (std::size_t slot = slotOf(colour);; slot = (slot + 1) % kSlots) {
    if (indices_[slot] == 0) {
      if (!add || colours_.size() >= kMaxColours) return -1;
      keys_[slot] = colour;
      colours_.push_back(colour);
      indices_[slot] = static_cast<int16_t>(colours_.size());
      return indices_[slot] - 1;
    }
    if (keys_[slot] == colour) return indices_[slot] - 1;
  }
}

void ColourTable::reorder(const std::vector<uint32_t>& colours) {
  colours_ = colours;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (indices_[slot] == 0) continue;
    const auto at = std::find(colours_.begin(), colours_.end(), keys_[slot]);
    indices_[slot] = static_cast<int16_t>(at - colours_.begin() + 1);
  }
}

void ColourCensus::addLine(const uint8_t* rgba, int32_t width) {
  uint32_t previous = 0;
  bool havePrevious = false;
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t pixel = packPixel(rgba + 4 * static_cast<std::size_t>(x));
    // Tile art repeats itself: a run of one colour needs one look-up.
    if (havePrevious && pixel == previous) continue;
    previous = pixel;
    havePrevious = true;
    if (!overflow_ && table_.find(pixel, true) < 0) overflow_ = true;
    const uint32_t alpha = pixel >> 24;
    if (alpha == 255) {
      if (haveKey_ && (pixel & kRgbMask) == key_) keyed_ = false;
      continue;
    }
    anyTransparent_ = true;
    if (alpha != 0) {
      keyed_ = false;
    } else if (!haveKey_) {
      haveKey_ = true;
      key_ = pixel & kRgbMask;
      linesBeforeKey_ = lines_;
      // Opaque pixels of this colour earlier in this line: looked at again.
      for (int32_t before = 0; before < x; ++before) {
        const uint32_t earlier = packPixel(rgba + 4 * static_cast<std::size_t>(before));
        if ((earlier & kRgbMask) == key_ && earlier >> 24 == 255) keyed_ = false;
      }
    } else if ((pixel & kRgbMask) != key_) {
      keyed_ = false;
    }
  }
  ++lines_;
}

void ColourCensus::recheckLine(const uint8_t* rgba, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t pixel = packPixel(rgba + 4 * static_cast<std::size_t>(x));
    if ((pixel & kRgbMask) == key_ && pixel >> 24 == 255) keyed_ = false;
  }
}

ColourType ColourCensus::colourType() const {
  if (!overflow_) return ColourType::kPalette;
  if (!anyTransparent_) return ColourType::kRgb;
  return keyed_ ? ColourType::kRgbKeyed : ColourType::kRgba;
}

ColourTable& ColourCensus::palette() {
  if (!paletteOrdered_) {
    // Translucent colours first, in the order they were met, then the rest.
    std::vector<uint32_t> ordered = table_.colours();
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](uint32_t colour) { return colour >> 24 != 255; });
    table_.reorder(ordered);
    paletteOrdered_ = true;
  }
  return table_;
}

}  // namespace pngwrite
