// The converter's colour census, tested directly: which PNG colour type a
// picture's pixels allow without changing any of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colour_census.h"

namespace {

using pngwrite::ColourCensus;
using pngwrite::ColourType;

using Line = std::vector<uint8_t>;

// A line of `count` distinct opaque colours, none of them the key 0, 1, 2.
Line distinctColours(int count) {
  Line line;
  for (int i = 0; i < count; ++i) {
    line.insert(line.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8 | 0x80), 7, 255});
  }
  return line;
}

Line pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return {r, g, b, a};
}

Line operator+(Line a, const Line& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

ColourType censusOf(const std::vector<Line>& lines) {
  ColourCensus census;
  for (const Line& line : lines) census.addLine(line.data(), static_cast<int32_t>(line.size() / 4));
  if (census.colourType() == ColourType::kRgbKeyed && census.keyCandidateNeedsRecheck()) {
    for (int32_t y = 0; y < census.linesBeforeKey(); ++y) {
      census.recheckLine(lines[y].data(), static_cast<int32_t>(lines[y].size() / 4));
    }
  }
  return census.colourType();
}

TEST(ColourCensus, ChoosesTheSmallestExactColourType) {
  const Line key = pixel(0, 1, 2, 0), opaqueKey = pixel(0, 1, 2, 255);
  struct Case {
    const char* what;
    std::vector<Line> lines;
    ColourType expected;
  };
  const Case cases[] = {
      {"one colour", {distinctColours(1)}, ColourType::kPalette},
      {"256 colours with the key", {distinctColours(255) + key}, ColourType::kPalette},
      {"257 opaque colours", {distinctColours(257)}, ColourType::kRgb},
      {"257 colours and the key", {distinctColours(257) + key}, ColourType::kRgbKeyed},
      {"the key first, on a line of its own", {key, distinctColours(300)}, ColourType::kRgbKeyed},
      {"half transparency", {distinctColours(257) + pixel(9, 9, 9, 128)}, ColourType::kRgba},
      {"two transparent colours",
       {distinctColours(257) + key + pixel(5, 5, 5, 0)},
       ColourType::kRgba},
      {"the key colour opaque too, later",
       {distinctColours(257) + key + opaqueKey},
       ColourType::kRgba},
      {"the key colour opaque too, earlier in the line",
       {distinctColours(257) + opaqueKey + key},
       ColourType::kRgba},
      {"the key colour opaque too, lines before",
       {opaqueKey, distinctColours(257), key},
       ColourType::kRgba},
  };
  for (const Case& c : cases) EXPECT_EQ(censusOf(c.lines), c.expected) << c.what;
}

TEST(ColourCensus, PutsTranslucentColoursFirstInThePalette) {
  ColourCensus census;
  const Line line =
      distinctColours(3) + pixel(0, 1, 2, 0) + distinctColours(2) + pixel(7, 7, 7, 90);
  census.addLine(line.data(), static_cast<int32_t>(line.size() / 4));
  ASSERT_EQ(census.colourType(), ColourType::kPalette);
  const std::vector<uint32_t>& colours = census.palette().colours();
  ASSERT_EQ(colours.size(), 5u);
  EXPECT_EQ(colours[0], pngwrite::packPixel(pixel(0, 1, 2, 0).data()));
  EXPECT_EQ(colours[1], pngwrite::packPixel(pixel(7, 7, 7, 90).data()));
  // Every colour is still found at its new place.
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_EQ(census.palette().find(colours[i], false), static_cast<int>(i));
  }
}

}  // namespace
