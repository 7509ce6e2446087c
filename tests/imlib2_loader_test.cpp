// The imlib2 loader as imlib2's programs meet it: through imlib2 itself, with
// IMLIB2_LOADER_PATH leading to the build's loader, and through feh. The
// plug-in's lines are the picture every load must equal.
//   imlib2_loader_tests [--system]   (--system: the loader as installed)
#include <gtest/gtest.h>
// No X: the pictures are only loaded and read.
#define X_DISPLAY_MISSING
#include <Imlib2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "golden_files.h"
#include "loaded_plugin.h"
#include "programs.h"
#include "tileset_files.h"

#if !defined(IMLIB2_LOADER_FOLDER)
#error "the build names the folder its imlib2 loader is built in"
#endif

namespace {

bool useInstalled = false;

// An image imlib2 loaded, freed when it goes.
class Loaded {
 public:
  explicit Loaded(const std::string& path) {
    image_ = imlib_load_image_with_errno_return(path.c_str(), &error_);
  }
  ~Loaded() {
    if (image_ == nullptr) return;
    imlib_context_set_image(image_);
    imlib_free_image_and_decache();
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  bool loaded() const { return image_ != nullptr; }
  int error() const { return error_; }
  // The pixels as RGBA bytes, from imlib2's ARGB words.
  fixture::PluginPicture picture() const {
    fixture::PluginPicture p;
    imlib_context_set_image(image_);
    p.width = imlib_image_get_width();
    p.height = imlib_image_get_height();
    const uint32_t* argb = imlib_image_get_data_for_reading_only();
    for (int i = 0; i < p.width * p.height; ++i) {
      const uint32_t w = argb[i];
      p.rgba.insert(p.rgba.end(), {static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                                   static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 24)});
    }
    return p;
  }
  bool hasAlpha() const {
    imlib_context_set_image(image_);
    return imlib_image_has_alpha() != 0;
  }

 private:
  Imlib_Image image_ = nullptr;
  int error_ = 0;
};

class Imlib2Pictures : public testing::TestWithParam<fixture::NamedTileset> {
 protected:
  fixture::ScratchDir dir_;
};

TEST_P(Imlib2Pictures, ByContentEqualThePluginsLines) {
  // A name imlib2 cannot go by: the loader is found by content.
  const std::string path = dir_.write(GetParam().name + ".dat", GetParam().bytes);
  const fixture::PluginPicture expected = fixture::pluginPicture(path);
  const Loaded image(path);
  ASSERT_TRUE(image.loaded()) << "imlib2 error " << image.error();
  EXPECT_TRUE(image.hasAlpha());
  const fixture::PluginPicture got = image.picture();
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  EXPECT_TRUE(got.rgba == expected.rgba) << "differs from the plug-in's lines";
}

INSTANTIATE_TEST_SUITE_P(Files, Imlib2Pictures, testing::ValuesIn(fixture::pictureTable()),
                         [](const testing::TestParamInfo<fixture::NamedTileset>& info) {
                           return info.param.name;
                         });

class Imlib2Golden : public testing::TestWithParam<fixture::GoldenPair> {};

TEST_P(Imlib2Golden, GivesTheGoldenPicture) {
  const Loaded image(GetParam().tileset);
  ASSERT_TRUE(image.loaded());
  const fixture::PluginPicture got = image.picture();
  EXPECT_EQ(static_cast<uint32_t>(got.width), GetParam().picture.width);
  EXPECT_TRUE(got.rgba == GetParam().picture.rgba);
}

INSTANTIATE_TEST_SUITE_P(Golden, Imlib2Golden, testing::ValuesIn(fixture::goldenPairs()),
                         fixture::NameGoldenTest());

TEST(Imlib2Refuses, WhatIsNoTilesetAndWhatImlib2CannotHold) {
  fixture::ScratchDir dir;
  std::vector<std::pair<std::string, fixture::Bytes>> files;
  for (const fixture::MalformedTileset& bad : fixture::malformedTable())
    files.emplace_back(bad.name + ".tst", bad.bytes);
  // 288 x 116,512: taller than the 32,767 lines imlib2 allows any image.
  files.emplace_back("tallest.tst", fixture::header(20, 32767, 1));
  for (const auto& [name, bytes] : files) {
    const Loaded image(dir.write(name, bytes));
    EXPECT_FALSE(image.loaded()) << name;
    EXPECT_NE(image.error(), 0) << name;
  }
}

TEST(Feh, ListsAndLoadsATilesetByContent) {
#if defined(UNDER_SANITIZER)
  GTEST_SKIP() << "feh cannot load a loader built with a sanitizer";
#endif
  fixture::ScratchDir dir;
  const std::string path = dir.write("tiles.dat", fixture::tileset(19, 2));
  const std::string environment =
      useInstalled ? "" : "IMLIB2_LOADER_PATH=" IMLIB2_LOADER_FOLDER " ";
  const fixture::Outcome listed =
      fixture::runCommand(environment + "xvfb-run -a feh --list '" + path + "'", dir.path(""));
  ASSERT_EQ(listed.status, 0) << listed.err;
  // NUM FORMAT WIDTH HEIGHT PIXELS SIZE ALPHA NAME, tab-separated: the
  // tileset's size, with alpha.
  EXPECT_NE(listed.out.find("\ttst\t288\t48\t"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\tX\t" + path), std::string::npos) << listed.out;

  const fixture::Outcome loadable =
      fixture::runCommand(environment + "xvfb-run -a feh --loadable '" + path + "' '" +
                              dir.write("bad.dat", {1, 2}) + "'",
                          dir.path(""));
  EXPECT_EQ(loadable.out, path + "\n") << loadable.err;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  useInstalled = argc > 1 && std::string(argv[1]) == "--system";
  if (!useInstalled) setenv("IMLIB2_LOADER_PATH", IMLIB2_LOADER_FOLDER, 1);
  return RUN_ALL_TESTS();
}
