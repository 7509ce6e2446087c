// tst-thumbnailer as file managers run it: the command its .thumbnailer file
// gives, the PNG read back and held against the plug-in's picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "area_scaler.h"
#include "golden_files.h"
#include "loaded_plugin.h"
#include "programs.h"
#include "tileset_files.h"

#if !defined(THUMBNAILER_PATH) || !defined(THUMBNAILER_ENTRY)
#error "the build names the thumbnailer and its .thumbnailer file"
#endif

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

class Thumbnailer : public testing::Test {
 protected:
  // Runs the Exec line of the .thumbnailer file, with %s, %i and %o filled
  // in as a file manager fills them.
  fixture::Outcome thumbnail(const std::string& input, int size, const std::string& output) {
    std::ifstream entry(THUMBNAILER_ENTRY);
    std::string line, exec;
    while (std::getline(entry, line)) {
      if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    }
    EXPECT_EQ(exec, "tst-thumbnailer -s %s %i %o");
    exec = std::regex_replace(exec, std::regex("^tst-thumbnailer"), THUMBNAILER_PATH);
    exec = std::regex_replace(exec, std::regex("%s"), std::to_string(size));
    exec = std::regex_replace(exec, std::regex("%i"), "'" + input + "'");
    exec = std::regex_replace(exec, std::regex("%o"), "'" + output + "'");
    return fixture::runCommand(exec, dir_.path(""));
  }

  fixture::ScratchDir dir_;
};

// The plug-in's picture shrunk by a whole factor, each pixel the
// alpha-weighted average of its block: worked out here independently.
std::vector<uint8_t> blockAverage(const fixture::PluginPicture& p, int factor) {
  const int w = p.width / factor, h = p.height / factor;
  std::vector<uint8_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double colour[3] = {0, 0, 0}, alpha = 0;
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          const uint8_t* px = &p.rgba[4 * ((y * factor + dy) * p.width + x * factor + dx)];
          for (int k = 0; k < 3; ++k) colour[k] += px[k] * px[3];
          alpha += px[3];
        }
      }
      for (int k = 0; k < 3; ++k) {
        out.push_back(alpha == 0 ? 0 : static_cast<uint8_t>(colour[k] / alpha + 0.5));
      }
      out.push_back(static_cast<uint8_t>(alpha / (factor * factor) + 0.5));
    }
  }
  return out;
}

TEST_F(Thumbnailer, ShrinksThePluginsPictureByAreaAverage) {
  struct Case {
    const char* name;
    Bytes file;
    int size;
    uint32_t width, height;
    int factor;  // 0: not a whole factor, the size alone is checked
  };
  Bytes cut = fixture::tileset(19, 1);
  cut.resize(cut.size() - 20000);
  const Case cases[] = {
      {"fits.tst", fixture::tileset(1, 1), 128, 32, 32, 1},
      {"half.tst", fixture::tileset(19, 1), 144, 144, 48, 2},
      {"cut.tst", cut, 72, 72, 24, 4},
      {"small-tiles.tst", fixture::tileset(10, 2), 144, 144, 16, 2},
      {"uneven.tst", fixture::tileset(19, 1), 100, 100, 33, 0},
      {"tall.tst", fixture::tileset(2000, 1, 20), 256, 10, 256, 0},
  };
  for (const Case& c : cases) {
    const std::string input = dir_.write(c.name, c.file);
    const std::string output = dir_.path(std::string(c.name) + ".png");
    const fixture::Outcome r = thumbnail(input, c.size, output);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const fixture::DecodedPng png = fixture::readPng(output);
    EXPECT_EQ(png.width, c.width) << c.name;
    EXPECT_EQ(png.height, c.height) << c.name;
    ASSERT_EQ(png.rgba.size(), 4u * c.width * c.height) << c.name;
    if (c.factor > 0) {
      EXPECT_TRUE(png.rgba == blockAverage(fixture::pluginPicture(input), c.factor))
          << c.name << " is not the plug-in's picture averaged";
    }
  }
}

TEST_F(Thumbnailer, TheKeyColourNeverDarkensATileEdge) {
  // One tile: 14 light columns, then the key colour. Shrunk by 4, the
  // scaled column 3 covers two light columns and two key ones.
  Bytes file = fixture::tileset(1, 1);
  for (int x = 0; x < 32; ++x) {
    for (int y = 0; y < 32; ++y) {
      const uint8_t light[3] = {250, 240, 230}, key[3] = {0, 1, 2};
      const uint8_t* colour = x < 14 ? light : key;
      std::copy(colour, colour + 3, &file[fixture::pixelOffset(32, 0, x, y)]);
    }
  }
  const std::string input = dir_.write("edge.tst", file);
  ASSERT_EQ(thumbnail(input, 8, dir_.path("edge.png")).status, 0);
  const fixture::DecodedPng png = fixture::readPng(dir_.path("edge.png"));
  ASSERT_EQ(png.width, 8u);
  for (uint32_t y = 0; y < 8; ++y) {
    const uint8_t* edge = &png.rgba[4 * (y * 8 + 3)];
    EXPECT_EQ(edge[0], 250);
    EXPECT_EQ(edge[1], 240);
    EXPECT_EQ(edge[2], 230);
    EXPECT_EQ(edge[3], 128);
    EXPECT_EQ(png.rgba[4 * (y * 8 + 4) + 3], 0) << "past the edge stays transparent";
  }
}

TEST_F(Thumbnailer, ABadInputGivesAReasonAndNoOutput) {
  struct Case {
    std::string input;
    const char* reason;
  };
  const Case cases[] = {
      {dir_.write("old.tst", fixture::header(19, 1, 1)), "the version field is 19, not 20"},
      {dir_.write("short.tst", {20, 0}), "fewer than the 6 of a tileset header"},
      {dir_.path("absent.tst"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    const fixture::Outcome r = thumbnail(c.input, 128, dir_.path("out.png"));
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_NE(r.err.find(c.input + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_.path("out.png"))) << c.input;
  }
  const std::string good = dir_.write("good.tst", fixture::tileset(1, 1));
  for (const std::string& args :
       {"-s 0 " + good + " x.png", "-s 12x " + good + " x.png", good + " x.png", std::string("")}) {
    const fixture::Outcome r =
        fixture::runCommand(std::string(THUMBNAILER_PATH) + " " + args, dir_.path(""));
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("\nTry 'tst-thumbnailer --help' for more information.\n"),
              std::string::npos)
        << r.err;
    // What is wrong and the usage line, not the whole help.
    EXPECT_NE(r.err.find("\nusage: tst-thumbnailer -s SIZE INPUT OUTPUT\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Writes OUTPUT"), std::string::npos) << "not the whole help: " << r.err;
  }
  const fixture::Outcome version =
      fixture::runCommand(std::string(THUMBNAILER_PATH) + " --version", dir_.path(""));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tst-thumbnailer " PROJECT_VERSION_TEXT "\n", 0), 0u) << version.out;
  const fixture::Outcome tooLarge = fixture::runCommand(
      std::string(THUMBNAILER_PATH) + " -s 99999999 " + good + " x.png", dir_.path(""));
  EXPECT_EQ(tooLarge.status, 2);
  EXPECT_NE(tooLarge.err.find("from 1 to 1048576, not 99999999"), std::string::npos)
      << tooLarge.err;
}

TEST_F(Thumbnailer, RefusesWhatIsNoRegularFileAtOnce) {
  const std::string fifo = dir_.path("fifo.tst"), folder = dir_.path("folder.tst");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: an open that waits never returns
  fs::create_directory(folder);
  struct Case {
    std::string input;
    const char* reason;
  };
  const Case cases[] = {{fifo, "is a FIFO, not a regular file"},
                        {folder, "Is a directory"},
                        {"/dev/zero", "is a device, not a regular file"}};
  for (const Case& c : cases) {
    const fixture::Outcome r = fixture::runCommand(
        "timeout 20 " THUMBNAILER_PATH " -s 64 '" + c.input + "' '" + dir_.path("out.png") + "'",
        dir_.path(""));
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_NE(r.err.find(c.input + ": " + c.reason), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_.path("out.png"))) << c.input;
  }
}

TEST_F(Thumbnailer, AFailedWriteLeavesTheOutputsTargetAsItWas) {
  const std::string input = dir_.write("tiles.tst", fixture::tileset(19, 1));
  const std::string folder = dir_.path("folder");
  fs::create_directory(folder);
  const std::string link = dir_.path("link.png");
  fs::create_symlink(dir_.path("missing/out.png"), link);
  const std::string loop = dir_.path("loop1.png");
  fs::create_symlink(dir_.path("loop2.png"), loop);
  fs::create_symlink(loop, dir_.path("loop2.png"));
  const std::string precious = dir_.write("precious.png", Bytes(5000, 0x55));
  struct Case {
    const char* what;
    std::string command;  // the output last
    std::string output;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"an empty directory", "", folder, "Is a directory"},
      {"a link into a missing folder", "", link, "No such file or directory"},
      {"the input itself", "", input, "the output is the input itself"},
      // A file-size limit makes the write fail after a few hundred bytes:
      // an error like any other, not a death by SIGXFSZ that leaves debris.
      {"an existing file, the write failing", "ulimit -f 1; ", precious, "File too large"},
      {"a loop of links", "", loop, "Too many levels of symbolic links"},
  };
  const bool root = geteuid() == 0;
  const std::string device = dir_.path("full");
  if (root && mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0)
    cases.push_back({"a device that is full", "", device, "No space left on device"});
  for (const Case& c : cases) {
    std::error_code loop;
    const Bytes before =
        fs::is_regular_file(c.output, loop) ? fixture::readFile(c.output) : Bytes();
    const fixture::Outcome r = fixture::runCommand(
        c.command + THUMBNAILER_PATH " -s 256 '" + input + "' '" + c.output + "'", dir_.path(""));
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.output + ": "), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << r.err;
    EXPECT_TRUE(fs::exists(fs::symlink_status(c.output))) << c.what << " was removed";
    if (!before.empty()) {
      EXPECT_EQ(fixture::readFile(c.output), before) << c.what;
    }
  }
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(loop) && fs::is_symlink(dir_.path("loop2.png")));
  if (root) {
    EXPECT_TRUE(fs::is_character_file(device) || !fs::exists(device));
  }
  for (const auto& entry : fs::directory_iterator(dir_.path("")))
    EXPECT_EQ(entry.path().filename().string().rfind(".tst-thumbnailer-", 0), std::string::npos)
        << "left behind: " << entry.path();
}

TEST_F(Thumbnailer, TheLargestTilesetAtFullSizeFitsUnderAMemoryLimit) {
#if defined(UNDER_SANITIZER)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
#endif
  // 288 x 116,512 pixels, 134 MB as RGBA: more than the limit allows.
  const std::string input = dir_.write("largest.tst", fixture::header(20, 32767, 2));
  const std::string output = dir_.path("largest.png");
  const fixture::Outcome r = fixture::runCommand(
      "ulimit -v 100000; " THUMBNAILER_PATH " -s 1048576 '" + input + "' '" + output + "'",
      dir_.path(""));
  ASSERT_EQ(r.status, 0) << r.err;
  const fixture::DecodedPng png = fixture::readPng(output);
  EXPECT_EQ(png.width, 288u);
  EXPECT_EQ(png.height, 116512u / 2);

  // Under a limit so tight that a thread's usual stack does not fit, it still
  // works (its signal watcher starts on a small stack).
  const std::string small = dir_.write("small.tst", fixture::tileset(19, 1));
  const fixture::Outcome tight = fixture::runCommand(
      "ulimit -v 12000; " THUMBNAILER_PATH " -s 64 '" + small + "' '" + output + "'",
      dir_.path(""));
  EXPECT_EQ(tight.status, 0) << tight.err;
}

TEST(ThumbnailSize, KeepsTheShapeAndNeverGrows) {
  struct Case {
    thumb::Size picture;
    int32_t longest;
    thumb::Size expected;
  };
  const Case cases[] = {{{32, 32}, 256, {32, 32}},   {{288, 96}, 144, {144, 48}},
                        {{288, 96}, 100, {100, 33}}, {{288, 116512}, 256, {1, 256}},
                        {{16, 288}, 128, {7, 128}},  {{288, 96}, 1, {1, 1}}};
  for (const Case& c : cases) {
    const thumb::Size s = thumb::thumbnailSize(c.picture, c.longest);
    EXPECT_EQ(s.width, c.expected.width) << c.picture.width << "x" << c.picture.height;
    EXPECT_EQ(s.height, c.expected.height) << c.picture.width << "x" << c.picture.height;
  }
}

TEST(AreaScaler, SplitsASourcePixelBetweenTwoScaledOnes) {
  // Three pixels into two: the middle one counts half to each side.
  const uint8_t line[] = {90, 0, 0, 255, 30, 0, 0, 255, 60, 0, 0, 255};
  std::vector<uint8_t> scaled;
  thumb::AreaScaler scaler({3, 1}, {2, 1}, [&scaled](const uint8_t* rgba) {
    scaled.assign(rgba, rgba + 8);
    return true;
  });
  EXPECT_TRUE(scaler.addLine(line));
  EXPECT_EQ(scaled, (std::vector<uint8_t>{70, 0, 0, 255, 50, 0, 0, 255}));
}

}  // namespace

namespace {

class ThumbnailerGolden : public testing::TestWithParam<fixture::GoldenPair> {
 protected:
  fixture::ScratchDir dir_;
};

// At a size the picture fits, the thumbnail is the picture: every alpha and
// every opaque colour exact (a transparent pixel's colour is not kept).
TEST_P(ThumbnailerGolden, AtFullSizeIsTheGoldenPicture) {
  const fixture::GoldenPair& golden = GetParam();
  const std::string output = dir_.path("out.png");
  const fixture::Outcome r = fixture::runCommand(
      THUMBNAILER_PATH " -s 512 '" + golden.tileset + "' '" + output + "'", dir_.path(""));
  ASSERT_EQ(r.status, 0) << r.err;
  const fixture::DecodedPng png = fixture::readPng(output);
  ASSERT_EQ(png.width, golden.picture.width);
  ASSERT_EQ(png.height, golden.picture.height);
  for (std::size_t p = 0; p < png.rgba.size(); p += 4) {
    const uint8_t* want = &golden.picture.rgba[p];
    ASSERT_EQ(png.rgba[p + 3], want[3]) << "pixel " << p / 4;
    if (want[3] == 255) {
      ASSERT_TRUE(std::equal(want, want + 3, &png.rgba[p])) << "pixel " << p / 4;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, ThumbnailerGolden, testing::ValuesIn(fixture::goldenPairs()),
                         fixture::NameGoldenTest());

}  // namespace
