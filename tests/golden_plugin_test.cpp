// The golden pairs through the plug-in, loaded as a host loads it; and the
// tests' own model of the picture held against the same PNGs.
#include <gtest/gtest.h>

#include "golden_files.h"
#include "loaded_plugin.h"
#include "tileset_files.h"

namespace {

class GoldenPictures : public testing::TestWithParam<fixture::GoldenPair> {};

TEST_P(GoldenPictures, ThePluginsLinesAndTheModelAreTheGoldenPicture) {
  const fixture::GoldenPair& golden = GetParam();
  ASSERT_FALSE(golden.picture.rgba.empty()) << "unreadable PNG beside " << golden.tileset;
  const fixture::PluginPicture plugin = fixture::pluginPicture(golden.tileset);
  EXPECT_EQ(static_cast<uint32_t>(plugin.width), golden.picture.width);
  EXPECT_EQ(static_cast<uint32_t>(plugin.height), golden.picture.height);
  EXPECT_TRUE(plugin.rgba == golden.picture.rgba) << "the plug-in's lines differ";

  const fixture::Bytes file = fixture::readFile(golden.tileset);
  const int tileSize = fixture::tileSizeOf(static_cast<int16_t>(file[4] | file[5] << 8));
  for (uint32_t y = 0; y < golden.picture.height; ++y) {
    for (uint32_t x = 0; x < golden.picture.width; ++x) {
      const uint8_t* want = &golden.picture.rgba[4 * (y * golden.picture.width + x)];
      ASSERT_EQ(fixture::expectedPixel(file, static_cast<int>(golden.picture.width), tileSize,
                                       static_cast<int>(x), static_cast<int>(y)),
                (fixture::Pixel{want[0], want[1], want[2], want[3]}))
          << "the model differs at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenPictures, testing::ValuesIn(fixture::goldenPairs()),
                         fixture::NameGoldenTest());

}  // namespace
