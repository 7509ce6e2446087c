// png2tst as its users meet it: run as a program on PNGs of every kind, its
// tilesets read back through the plug-in, and tst2png's PNGs made into the
// tilesets they came from.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crafted_pngs.h"
#include "golden_files.h"
#include "header_check.h"
#include "loaded_plugin.h"
#include "programs.h"
#include "tileset_files.h"

#if !defined(PNG2TST_PATH) || !defined(TST2PNG_PATH)
#error "the build names png2tst and tst2png"
#endif

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Outcome;

class Png2tst : public testing::Test {
 protected:
  Outcome run(const std::string& arguments) {
    return fixture::runCommand(std::string(PNG2TST_PATH) + " " + arguments, dir_.path(""));
  }
  Outcome tst2png(const std::string& arguments) {
    return fixture::runCommand(std::string(TST2PNG_PATH) + " " + arguments, dir_.path(""));
  }
  std::string path(const std::string& name) { return dir_.path(name); }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path("")))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A PNG of RGBA pixels, with or without tst2png's record.
  std::string rgbaPng(const std::string& name, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgba, int type = 0, int count = 0) {
    fixture::PngToWrite png;
    png.width = width, png.height = height;
    for (uint32_t y = 0; y < height; ++y)
      png.lines.emplace_back(rgba.begin() + 4 * width * y, rgba.begin() + 4 * width * (y + 1));
    if (type != 0) png.text = {{"tile-type", std::to_string(type)}};
    if (count != 0) png.text.push_back({"tile-count", std::to_string(count)});
    fixture::writePng(path(name), png);
    return path(name);
  }

  fixture::ScratchDir dir_;
};

// tst2png's PNG, made again: a complete file byte for byte, any file to the
// same picture.
TEST_F(Png2tst, TakesTst2pngsPngsBackWithNoOption) {
  for (const fixture::NamedTileset& t : fixture::pictureTable()) {
    const std::string tileset = dir_.write(t.name + ".tst", t.bytes);
    ASSERT_EQ(tst2png("--quiet " + tileset).status, 0) << t.name;
    const Outcome r = run("-o " + path(t.name + "-again.tst") + " " + path(t.name + ".png"));
    ASSERT_EQ(r.status, 0) << t.name << ": " << r.err;
    EXPECT_TRUE(fixture::pluginPicture(path(t.name + "-again.tst")).rgba ==
                fixture::pluginPicture(tileset).rgba)
        << t.name;
    tst::TilesetInfo info;
    const tst::Status status = tst::checkHeader(t.bytes.data(), t.bytes.size(), info);
    if (status.isOk() &&
        t.bytes.size() == static_cast<std::size_t>(info.geometry.completeFileBytes())) {
      EXPECT_TRUE(fixture::readFile(path(t.name + "-again.tst")) == t.bytes) << t.name;
    }
  }
  for (const fixture::GoldenPair& golden : fixture::goldenPairs()) {
    const std::string name = fixture::goldenTestName(golden);
    ASSERT_EQ(tst2png("--quiet -o " + path(name + ".png") + " " + golden.tileset).status, 0);
    ASSERT_EQ(run("--quiet " + path(name + ".png")).status, 0);
    EXPECT_TRUE(fixture::pluginPicture(path(name + ".tst")).rgba == golden.picture.rgba) << name;
  }
}

// Every kind of PNG libpng reads gives the same tileset, with --tile-type.
TEST_F(Png2tst, ReadsEveryKindOfPng) {
  // Three tiles of type 2 (48 x 16): red, green and transparent, with a
  // column of grey in the middle tile.
  const uint32_t w = 48, h = 16;
  const auto colourAt = [](uint32_t x, uint32_t) -> std::vector<uint8_t> {
    if (x < 16) return {200, 0, 0, 255};
    if (x == 20) return {90, 90, 90, 255};
    if (x < 32) return {0, 200, 0, 255};
    return {0, 1, 2, 0};
  };
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const auto c = colourAt(x, y);
      rgba.insert(rgba.end(), c.begin(), c.end());
    }
  const std::string reference = rgbaPng("reference.png", w, h, rgba);
  ASSERT_EQ(run("--tile-type 2 " + reference).status, 0);
  const Bytes expected = fixture::readFile(path("reference.tst"));
  ASSERT_EQ(expected.size(), 6u + 3 * 16 * 16 * 3) << "the width counts three tiles";

  struct Kind {
    const char* name;
    int colourType, bitDepth;
    bool interlaced;
    // One pixel's samples, and what the PNG adds besides.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> samples;
    std::vector<uint8_t> palette, trns;
  };
  const auto sixteen = [](const std::vector<uint8_t>& c, std::size_t n) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < n; ++i) {
      out.push_back(c[i]);  // v * 257: both bytes v
      out.push_back(c[i]);
    }
    return out;
  };
  const std::vector<Kind> kinds = {
      {"rgba8", 6, 8, false, [](const auto& c) { return c; }, {}, {}},
      {"rgba8 interlaced", 6, 8, true, [](const auto& c) { return c; }, {}, {}},
      {"rgba16", 6, 16, false, [&](const auto& c) { return sixteen(c, 4); }, {}, {}},
      {"rgba16 interlaced", 6, 16, true, [&](const auto& c) { return sixteen(c, 4); }, {}, {}},
      {"rgb8 with tRNS",
       2,
       8,
       false,
       [](const auto& c) {
         return c[3] == 0 ? std::vector<uint8_t>{0, 1, 2} : std::vector<uint8_t>{c[0], c[1], c[2]};
       },
       {},
       {0, 0, 0, 1, 0, 2}},
      {"rgb16 with tRNS",
       2,
       16,
       false,
       [&](const auto& c) {
         return c[3] == 0 ? std::vector<uint8_t>{0, 0, 1, 1, 2, 2} : sixteen(c, 3);
       },
       {},
       {0, 0, 1, 1, 2, 2}},
      {"palette with tRNS",
       3,
       8,
       false,
       [](const auto& c) {
         return std::vector<uint8_t>{static_cast<uint8_t>(c[3] == 0     ? 0
                                                          : c[0] == 200 ? 1
                                                          : c[1] == 200 ? 2
                                                                        : 3)};
       },
       {0, 1, 2, 200, 0, 0, 0, 200, 0, 90, 90, 90},
       {0}},
  };
  for (const Kind& kind : kinds) {
    fixture::PngToWrite png;
    png.width = w, png.height = h;
    png.colourType = kind.colourType, png.bitDepth = kind.bitDepth,
    png.interlaced = kind.interlaced;
    png.palette = kind.palette, png.trns = kind.trns;
    for (uint32_t y = 0; y < h; ++y) {
      std::vector<uint8_t> line;
      for (uint32_t x = 0; x < w; ++x) {
        const auto s = kind.samples(colourAt(x, y));
        line.insert(line.end(), s.begin(), s.end());
      }
      png.lines.push_back(line);
    }
    ASSERT_TRUE(fixture::writePng(path("kind.png"), png)) << kind.name;
    const Outcome r = run("--tile-type 2 -o " + path("kind.tst") + " " + path("kind.png"));
    ASSERT_EQ(r.status, 0) << kind.name << ": " << r.err;
    EXPECT_TRUE(fixture::readFile(path("kind.tst")) == expected) << kind.name;
  }
  // Greys, opaque: every tile the same grey.
  fixture::PngToWrite grey;
  grey.width = w, grey.height = h, grey.colourType = 0, grey.bitDepth = 4;
  grey.lines.assign(h, std::vector<uint8_t>(w / 2, 0x77));  // grey 0x77 = 119 at 4 bits
  ASSERT_TRUE(fixture::writePng(path("grey.png"), grey));
  ASSERT_EQ(run("--tile-type 2 " + path("grey.png")).status, 0);
  const fixture::PluginPicture picture = fixture::pluginPicture(path("grey.tst"));
  EXPECT_EQ(std::vector<uint8_t>(picture.rgba.begin(), picture.rgba.begin() + 4),
            (std::vector<uint8_t>{119, 119, 119, 255}));
}

// What cannot become a tileset is refused, naming the file and the first
// offending pixel or the size, and nothing is written.
TEST_F(Png2tst, RefusesWhatCannotBeATilesetAndWritesNothing) {
  const Bytes source = fixture::tileset(12, 1);
  const std::string tileset = dir_.write("good.tst", source);
  ASSERT_EQ(tst2png("--quiet -o " + path("good.png") + " " + tileset).status, 0);
  const fixture::PluginPicture good = fixture::pluginPicture(tileset);
  std::vector<uint8_t> partial = good.rgba, key = good.rgba;
  partial[4 * (40 * 288 + 7) + 3] = 128;
  std::copy_n(std::vector<uint8_t>{0, 1, 2, 255}.begin(), 4, key.begin() + 4 * (2 * 288 + 100));
  rgbaPng("partial.png", 288, 64, partial, 1, 12);
  rgbaPng("key.png", 288, 64, key, 1, 12);
  rgbaPng("odd.png", 100, 30, std::vector<uint8_t>(4 * 100 * 30, 255), 1, 0);
  rgbaPng("norecord.png", 288, 64, good.rgba);
  dir_.write("text.png", Bytes{'h', 'e', 'l', 'l', 'o'});
  Bytes cut = fixture::readFile(path("good.png"));
  cut.resize(cut.size() / 2);
  dir_.write("cut.png", cut);
  fixture::PngToWrite wide;
  wide.width = 16, wide.height = 16, wide.bitDepth = 16;
  wide.lines.assign(16, std::vector<uint8_t>(16 * 8, 0xFF));
  wide.lines[3][8 * 5 + 1] = 0x7F;  // pixel (5, 3): red 0xFF7F
  fixture::writePng(path("sixteen.png"), wide);

  struct Case {
    const char* arguments;
    const char* input;
    std::string reason;
  };
  const Case cases[] = {
      {"", "partial.png",
       "the pixel at (7, 40) has alpha 128: a tileset's pixels are opaque (255) "
       "or transparent (0) (--alpha-cutoff N makes alpha of N or more opaque)"},
      {"", "key.png", "the pixel at (100, 2) is opaque in the colour 0, 1, 2"},
      {"--tile-type 1", "odd.png", "a 100 x 30 picture is no tileset: a picture of 32-pixel tiles"},
      {"--tile-count 20", "good.png",
       "a 288 x 64 picture is no tileset of 20 tiles of 32 pixels, "
       "which is 288 x 96"},
      {"", "norecord.png",
       "the PNG does not say its tile type (tst2png's PNGs do): give --tile-type"},
      {"", "text.png", "not a PNG"},
      {"", "cut.png", "damaged PNG"},
      {"--tile-type 2", "sixteen.png",
       "the pixel at (5, 3) has a 16-bit value that is no 8-bit value"},
      {"", "missing.png", "cannot be opened: No such file or directory"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> before = files();
    const Outcome r =
        run(std::string(c.arguments) + " -o " + path("out.tst") + " " + path(c.input));
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_NE(r.err.find("png2tst: " + path(c.input) + ": " + c.reason), std::string::npos)
        << c.input << ": " << r.err;
    EXPECT_EQ(files(), before) << c.input << ": something was written";
  }
  const Outcome tooMany = run("--tile-count 32768 " + path("good.png"));
  EXPECT_EQ(tooMany.status, 2);
  EXPECT_NE(tooMany.err.find("--tile-count takes a number from 1 to 32767, not 32768"),
            std::string::npos);
  // The cutoff: alpha 128 taken as opaque, so the picture is the tileset's.
  ASSERT_EQ(run("--alpha-cutoff 128 -o " + path("cutoff.tst") + " " + path("partial.png")).status,
            0);
  EXPECT_TRUE(fixture::readFile(path("cutoff.tst")) == source);
}

TEST_F(Png2tst, CountsFromTheSizeAndWhatThePictureShows) {
  // A type-2 picture of 288 x 32 holds 10 to 18 tiles, and 36 places: it
  // counts the last place with an opaque pixel, or asks when that lies past
  // the most it can count.
  const std::string tileset = dir_.write("t.tst", fixture::tileset(13, 2, 13));
  const fixture::PluginPicture picture = fixture::pluginPicture(tileset);
  rgbaPng("thirteen.png", 288, 32, picture.rgba);
  const Outcome r = run("--tile-type 2 " + path("thirteen.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(13 tiles of type 2)"), std::string::npos) << r.out;
  EXPECT_TRUE(fixture::readFile(path("thirteen.tst")) == fixture::readFile(tileset));

  std::vector<uint8_t> past = picture.rgba;
  // An opaque pixel in place 33 of 36: past the most the size counts, 18.
  std::copy_n(std::vector<uint8_t>{9, 9, 9, 255}.begin(), 4, past.begin() + 4 * (20 * 288 + 250));
  rgbaPng("past.png", 288, 32, past);
  const Outcome asks = run("--tile-type 2 " + path("past.png"));
  EXPECT_EQ(asks.status, 1);
  EXPECT_NE(asks.err.find("the tile count must be given (--tile-count N)"), std::string::npos)
      << asks.err;
  const Outcome told = run("--tile-type 2 --tile-count 13 " + path("past.png"));
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_TRUE(fixture::pluginPicture(path("past.tst")).rgba == past) << "place 33 kept";
}

// The PNG's record (tst2png's text chunks) read by the core's one rule: a
// value that is no tile type or count is refused, naming the record; one
// the options override is not read; a count without a type applies to the
// type given.
TEST_F(Png2tst, ReadsThePngsRecordByOneRule) {
  const fixture::PluginPicture picture =
      fixture::pluginPicture(dir_.write("t.tst", fixture::tileset(14, 2)));
  struct Case {
    const char* arguments;
    std::vector<std::pair<std::string, std::string>> record;
    std::string outcome;  // in the error, or in the converted line
  };
  const std::string typeRange = ", not a tile type from 1 to 6";
  const std::string countRange = ", not a tile count from 1 to 32767";
  const std::vector<Case> cases = {
      {"", {{"tile-type", "7"}}, "the PNG's tile-type record is \"7\"" + typeRange},
      {"", {{"tile-type", "abc"}}, "the PNG's tile-type record is \"abc\"" + typeRange},
      {"", {{"tile-type", "0"}}, "the PNG's tile-type record is \"0\"" + typeRange},
      {"", {{"tile-type", "32767"}}, "the PNG's tile-type record is \"32767\"" + typeRange},
      {"",
       {{"tile-type", "2"}, {"tile-count", "-4"}},
       "the PNG's tile-count record is \"-4\"" + countRange},
      {"",
       {{"tile-type", "2"}, {"tile-count", "1.5"}},
       "the PNG's tile-count record is \"1.5\"" + countRange},
      {"", {{"tile-type", "2"}, {"tile-count", "17"}}, "(17 tiles of type 2)"},
      {"--tile-type 2", {{"tile-count", "17"}}, "(17 tiles of type 2)"},
      {"--tile-type 2", {{"tile-type", "abc"}, {"tile-count", "17"}}, "(14 tiles of type 2)"},
      {"--tile-count 16", {{"tile-type", "2"}, {"tile-count", "abc"}}, "(16 tiles of type 2)"},
      {"", {{"tile-count", "17"}}, "the PNG does not say its tile type"},
  };
  for (const Case& c : cases) {
    fixture::PngToWrite png;
    png.width = 288, png.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
      png.lines.emplace_back(picture.rgba.begin() + 4 * 288 * y,
                             picture.rgba.begin() + 4 * 288 * (y + 1));
    png.text = c.record;
    ASSERT_TRUE(fixture::writePng(path("r.png"), png));
    const Outcome r = run(std::string(c.arguments) + " -o " + path("r.tst") + " " + path("r.png"));
    const bool converted = c.outcome[0] == '(';
    EXPECT_EQ(r.status, converted ? 0 : 1) << c.outcome << ": " << r.err;
    const std::string& said = converted ? r.out : r.err;
    EXPECT_NE(said.find(converted ? c.outcome : path("r.png") + ": " + c.outcome),
              std::string::npos)
        << said;
    fs::remove(path("r.tst"));
  }
}

TEST_F(Png2tst, OutputsFollowTheConvertersRules) {
  const std::string a = dir_.write("a.tst", fixture::tileset(3, 1));
  const std::string b = dir_.write("b.tst", fixture::tileset(5, 2));
  ASSERT_EQ(tst2png("--quiet " + a + " " + b).status, 0);
  fs::remove(a), fs::remove(b);
  fs::create_directory(path("out"));
  ASSERT_EQ(
      run("--quiet -j 2 -o " + path("out") + " " + path("a.png") + " " + path("b.png")).status, 0);
  EXPECT_TRUE(fs::exists(path("out/a.tst")) && fs::exists(path("out/b.tst")));
  const Outcome same = run("-o " + path("a.png") + " " + path("a.png"));
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("is the input itself"), std::string::npos) << same.err;
  const Outcome piped = run("-o - " + path("a.png"));
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(Bytes(piped.out.begin(), piped.out.end()) == fixture::readFile(path("out/a.tst")));
  const Outcome version = run("--version");
  EXPECT_EQ(version.out.rfind("png2tst " PROJECT_VERSION_TEXT "\n", 0), 0u) << version.out;
  const Outcome wrong = run("--tile-type 9 " + path("a.png"));
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("Try 'png2tst --help'"), std::string::npos);
  for (const std::string& name : files()) EXPECT_EQ(name.rfind(".png2tst-", 0), std::string::npos);
}

// Hostile PNGs are refused with the reason, from the header where their
// size says they are no tileset's picture, before anything is allocated: a
// memory limit far below what they ask for never ends png2tst, and a batch
// they are part of goes on.
TEST_F(Png2tst, RefusesHostilePngsWithinALittleMemory) {
  const std::string tooLarge =
      " pixels, larger than any tileset's: none is wider than 288 or "
      "taller than 116512";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"largest-grey", "the PNG's picture is 2147483647 x 2147483647" + tooLarge},
      {"largest-palette", "the PNG's picture is 2147483647 x 2147483647" + tooLarge},
      {"square-65535", "the PNG's picture is 65535 x 65535" + tooLarge},
      {"one-wide", "the PNG's picture is 1 x 2147483647" + tooLarge},
      {"one-high", "the PNG's picture is 2147483647 x 1" + tooLarge},
      {"a-line-too-tall", "the PNG's picture is 288 x 116513" + tooLarge},
      // (libpng 1.6.39 says the chunk is too large, later ones that the file
      // ends too soon: neither allocates what the length asks for.)
      {"text-of-2-gib", "damaged PNG: "},
      {"zlib-bomb", "damaged PNG: "},
      {"index-past-palette",
       "damaged PNG: the pixel at (3, 5) has palette index 15, past the palette's 4 colours"},
  };
  const std::vector<crafted::Png> hostile = crafted::hostilePngs(std::size_t{64} << 20);
  ASSERT_EQ(hostile.size(), expected.size());
#if defined(UNDER_SANITIZER)
  const std::string limit = "";  // a sanitizer's shadow memory does not fit under a limit
#else
  const std::string limit = "ulimit -v 40000; ";
#endif
  std::string batch;
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    ASSERT_EQ(hostile[i].name, expected[i].first);
    const std::string png = dir_.write(hostile[i].name + ".png", hostile[i].bytes);
    batch += " " + png;
    const Outcome r = fixture::runCommand(
        limit + PNG2TST_PATH + " --tile-type 1 -o " + path("out.tst") + " " + png, path(""));
    EXPECT_EQ(r.status, 1) << hostile[i].name << ": " << r.err;
    EXPECT_EQ(r.err.rfind("png2tst: " + png + ": " + expected[i].second, 0), 0u)
        << hostile[i].name << ": " << r.err;
    EXPECT_FALSE(fs::exists(path("out.tst"))) << hostile[i].name;
  }
  // Among good files, in a batch on two threads: each hostile file fails
  // alone, the others convert, and no temporary file is left.
  const std::string good = dir_.write("good.tst", fixture::tileset(12, 1));
  ASSERT_EQ(tst2png("--quiet -o " + path("good.png") + " " + good).status, 0);
  fs::create_directory(path("out"));
  const Outcome r = fixture::runCommand(limit + PNG2TST_PATH + " --quiet -j 2 -o " + path("out") +
                                            " " + path("good.png") + batch + " " + path("good.png"),
                                        path(""));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 9 + 1) << r.err;
  EXPECT_NE(r.err.find("the output " + path("out/good.tst") + " is already the output of"),
            std::string::npos)
      << r.err;
  std::vector<std::string> made;
  for (const auto& e : fs::directory_iterator(path("out"))) made.push_back(e.path().filename());
  EXPECT_EQ(made, std::vector<std::string>{"good.tst"});
  EXPECT_TRUE(fixture::readFile(path("out/good.tst")) == fixture::readFile(good));
}

// What the other tool is for is named, before the output is found to be the
// input itself.
TEST_F(Png2tst, ATilesetGivenInPlaceOfAPngIsNamed) {
  const std::string tileset = dir_.write("t.tst", fixture::tileset(3, 1));
  for (const std::string& arguments : {tileset, "-o " + path("x.tst") + " " + tileset}) {
    const Outcome r = run(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "png2tst: " + tileset +
                         ": is a Brackenfold tileset, not a PNG (tst2png converts tilesets to "
                         "PNG)\n");
  }
  EXPECT_EQ(files(), std::vector<std::string>{"t.tst"});
}

// The output is checked before the PNG is read: a damaged PNG sent to a
// directory is refused for the directory.
TEST_F(Png2tst, ChecksTheOutputBeforeAnyWork) {
  const std::vector<crafted::Png> hostile = crafted::hostilePngs(4096);
  const std::string damaged = dir_.write("bomb.png", hostile[7].bytes);
  fs::create_directory(path("folder"));
  const Outcome r = run("-o " + path("folder") + " " + damaged);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "png2tst: " + damaged + ": cannot write " + path("folder") + ": Is a directory\n");
}

// A failed write of the tileset to standard output is said once, by the file
// it was for; a pipe whose reader has gone is such a failure.
TEST_F(Png2tst, AFailedWriteToStandardOutputIsSaidOnce) {
  const std::string tileset = dir_.write("t.tst", fixture::tileset(3, 1));
  ASSERT_EQ(tst2png("--quiet -o " + path("t.png") + " " + tileset).status, 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  struct Case {
    std::string redirection, reason;
  };
  for (const Case& c : {Case{">/dev/full", "No space left on device"},
                        Case{">&" + std::to_string(ends[1]), "Broken pipe"}}) {
    for (const char* program : {PNG2TST_PATH, TST2PNG_PATH}) {
      const std::string input = program == std::string(PNG2TST_PATH) ? path("t.png") : tileset;
      const std::string command =
          std::string(program) + " -o - " + input + " " + c.redirection + " 2>" + path("err.txt");
      const int raw = std::system(command.c_str());
      EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << command;
      EXPECT_EQ(fixture::slurp(path("err.txt")),
                fs::path(program).filename().string() + ": " + input +
                    ": cannot write standard output: " + c.reason + "\n")
          << command;
    }
  }
  close(ends[1]);
}

// Threads that cannot start (here for want of address space) leave their
// work to the thread that runs: a batch still converts.
TEST_F(Png2tst, ABatchConvertsWhereNoThreadCanStart) {
#if defined(UNDER_SANITIZER)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
#endif
  const std::string a = dir_.write("a.tst", fixture::tileset(3, 1));
  const std::string b = dir_.write("b.tst", fixture::tileset(5, 2));
  ASSERT_EQ(tst2png("--quiet " + a + " " + b).status, 0);
  fs::create_directory(path("out"));
  const Outcome r =
      fixture::runCommand("ulimit -v 12000; " + std::string(PNG2TST_PATH) + " -j 4 -o " +
                              path("out") + " " + path("a.png") + " " + path("b.png"),
                          path(""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fixture::readFile(path("out/a.tst")) == fixture::readFile(a));
  EXPECT_TRUE(fixture::readFile(path("out/b.tst")) == fixture::readFile(b));
}

// png2tst's progress line is its own: its name, and the tiles it has made.
TEST_F(Png2tst, ShowsItsOwnProgressOnATerminal) {
  std::string inputs;
  for (int i = 0; i < 3; ++i) {
    const std::string t = dir_.write("p" + std::to_string(i) + ".tst", fixture::tileset(40, 1));
    ASSERT_EQ(tst2png("--quiet " + t).status, 0);
    inputs += " " + path("p" + std::to_string(i) + ".png");
  }
  const Outcome terminal =
      fixture::runInTerminal(std::string(PNG2TST_PATH) + " -j 1 --quiet -o " + path("") + inputs);
  EXPECT_EQ(terminal.status, 0);
  EXPECT_NE(terminal.out.find("\rpng2tst: 0 of 3 files, 0 tiles"), std::string::npos)
      << terminal.out;
  EXPECT_EQ(terminal.out.find("tst2png"), std::string::npos) << terminal.out;
}

// The tiles of a tileset: its header checked, and the files that hold them.
struct TilesOf {
  tst::TilesetInfo info;
  bool complete = false;
};

TilesOf tilesOf(const Bytes& bytes) {
  TilesOf t;
  if (tst::checkHeader(bytes.data(), bytes.size(), t.info).isOk())
    t.complete = bytes.size() == static_cast<std::size_t>(t.info.geometry.completeFileBytes());
  return t;
}

// The law of tiles: a complete tileset split by tst2png --tiles and
// assembled by png2tst --tiles is itself again, byte for byte; and every
// tileset's tiles are its picture's places, as the plug-in shows them (a
// short file's missing tiles transparent), each a PNG of its own.
TEST_F(Png2tst, TilesOutAndBackInGiveTheTilesetByteForByte) {
  std::vector<std::pair<std::string, Bytes>> tilesets;
  for (const fixture::NamedTileset& t : fixture::pictureTable())
    tilesets.push_back({t.name, t.bytes});
  for (const fixture::GoldenPair& golden : fixture::goldenPairs())
    tilesets.push_back({fixture::goldenTestName(golden), fixture::readFile(golden.tileset)});
  int laws = 0, tiles = 0;
  for (const auto& [name, bytes] : tilesets) {
    const TilesOf t = tilesOf(bytes);
    const tst::PictureGeometry& g = t.info.geometry;
    const std::string tileset = dir_.write(name + ".tst", bytes);
    const Outcome out = tst2png("--tiles " + path(name) + " " + tileset);
    ASSERT_EQ(out.status, 0) << name << ": " << out.err;
    const fixture::PluginPicture picture = fixture::pluginPicture(tileset);
    std::size_t made = 0;
    for (const auto& e : fs::directory_iterator(path(name))) made += e.is_regular_file();
    ASSERT_EQ(made, static_cast<std::size_t>(g.tileCount)) << name;
    for (int32_t tile = 0; tile < g.tileCount; ++tile) {
      char file[16];
      std::snprintf(file, sizeof file, "/%05d.png", tile);
      const fixture::DecodedPng png = fixture::readPng(path(name) + file);
      ASSERT_EQ(png.width, static_cast<uint32_t>(g.tileSize)) << name << file;
      ASSERT_EQ(png.height, static_cast<uint32_t>(g.tileSize)) << name << file;
      const tst::TilePlace place = g.tilePlace(tile);
      for (int32_t y = 0; y < g.tileSize; ++y) {
        const auto from = picture.rgba.begin() + 4 * ((place.y + y) * picture.width + place.x);
        ASSERT_TRUE(std::equal(from, from + 4 * g.tileSize, png.rgba.begin() + 4 * y * g.tileSize))
            << name << file << " line " << y;
      }
      ++tiles;
    }
    if (!t.complete) continue;
    const Outcome in = run("--tiles " + path(name) + " -o " + path(name + "-again.tst"));
    ASSERT_EQ(in.status, 0) << name << ": " << in.err;
    EXPECT_TRUE(fixture::readFile(path(name + "-again.tst")) == bytes) << name;
    ++laws;
  }
  // Every complete fixture and golden file, and all their tiles.
  EXPECT_GE(laws, 8);
  std::printf("the law held for %d complete tilesets; %d tiles compared\n", laws, tiles);
}

// A tile's PNG replaced by another picture of its size changes that tile's
// bytes and no other.
TEST_F(Png2tst, ReplacingOneTileChangesExactlyThatTile) {
  struct Case {
    int16_t count, type;
    int32_t replaced;
  };
  for (const Case& c : {Case{12, 1, 5}, Case{30, 2, 19}, Case{9, 3, 0}, Case{10, 4, 9}}) {
    const Bytes bytes = fixture::tileset(c.count, c.type);
    const std::string name = "t" + std::to_string(c.type);
    const std::string tileset = dir_.write(name + ".tst", bytes);
    ASSERT_EQ(tst2png("--quiet --tiles " + path(name) + " " + tileset).status, 0);
    // A picture made elsewhere: no record, a diagonal on the key colour.
    const uint32_t size = static_cast<uint32_t>(fixture::tileSizeOf(c.type));
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x) {
        const std::vector<uint8_t> p = x == y ? std::vector<uint8_t>{250, 40, uint8_t(x), 255}
                                              : std::vector<uint8_t>{0, 0, 0, 0};
        rgba.insert(rgba.end(), p.begin(), p.end());
      }
    char file[16];
    std::snprintf(file, sizeof file, "/%05d.png", c.replaced);
    rgbaPng(name + file, size, size, rgba);
    ASSERT_EQ(run("--quiet --tiles " + path(name) + " -o " + path(name + "-new.tst")).status, 0);
    const Bytes changed = fixture::readFile(path(name + "-new.tst"));
    ASSERT_EQ(changed.size(), bytes.size()) << name;
    const std::size_t tileBytes = size * size * 3, from = 6 + c.replaced * tileBytes;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + from, changed.begin())) << name;
    EXPECT_TRUE(std::equal(bytes.begin() + from + tileBytes, bytes.end(),
                           changed.begin() + from + tileBytes))
        << name;
    EXPECT_FALSE(
        std::equal(bytes.begin() + from, bytes.begin() + from + tileBytes, changed.begin() + from))
        << name;
    // And the new tile is the picture put there.
    const fixture::PluginPicture picture = fixture::pluginPicture(path(name + "-new.tst"));
    const tst::PictureGeometry g = tilesOf(changed).info.geometry;
    const tst::TilePlace place = g.tilePlace(c.replaced);
    for (uint32_t y = 0; y < size; ++y) {
      for (uint32_t x = 0; x < size; ++x) {
        const uint8_t* got = &picture.rgba[4 * ((place.y + y) * picture.width + place.x + x)];
        EXPECT_EQ(got[3], rgba[4 * (y * size + x) + 3]) << name << " (" << x << ", " << y << ")";
        if (x == y) {
          EXPECT_EQ(got[0], 250) << name;
        }
      }
    }
  }
}

// What cannot be assembled is refused, naming the file, and nothing is
// written; files other than PNGs are ignored.
TEST_F(Png2tst, AssemblesOnlyAWholeFolderOfTiles) {
  const std::string tileset = dir_.write("t.tst", fixture::tileset(5, 1));
  const auto tiles = [&](const std::string& folder) {
    fs::remove_all(path(folder));
    EXPECT_EQ(tst2png("--quiet --tiles " + path(folder) + " " + tileset).status, 0);
    return path(folder);
  };
  const std::string withNotes = tiles("notes");
  dir_.write("notes/README.txt", Bytes{'h', 'i'});
  const Outcome notes = run("--tiles " + withNotes + " -o " + path("notes.tst"));
  ASSERT_EQ(notes.status, 0) << notes.err;
  EXPECT_TRUE(fixture::readFile(path("notes.tst")) == fixture::readFile(tileset));

  const std::string gap = tiles("gap");
  fs::remove(gap + "/00002.png");
  const std::string misnamed = tiles("misnamed");
  fs::rename(misnamed + "/00004.png", misnamed + "/4.png");
  const std::string small = tiles("small");
  rgbaPng("small/00003.png", 16, 16, std::vector<uint8_t>(16 * 16 * 4, 0));
  const std::string unrecorded = tiles("unrecorded");
  for (int i = 0; i < 5; ++i) {
    const std::string name = "unrecorded/0000" + std::to_string(i) + ".png";
    rgbaPng(name, 32, 32, fixture::readPng(path(name)).rgba);
  }
  // A record that is no tile type is refused by the core's rule, naming it.
  const std::string badRecord = tiles("badrecord");
  {
    fixture::PngToWrite png;
    png.width = 32, png.height = 32;
    const std::vector<uint8_t> rgba = fixture::readPng(path("badrecord/00001.png")).rgba;
    for (uint32_t y = 0; y < 32; ++y)
      png.lines.emplace_back(rgba.begin() + 4 * 32 * y, rgba.begin() + 4 * 32 * (y + 1));
    png.text = {{"tile-type", "abc"}};
    ASSERT_TRUE(fixture::writePng(path("badrecord/00001.png"), png));
  }
  fs::create_directory(path("empty"));
  struct Case {
    std::string arguments, file, reason;
  };
  const Case cases[] = {
      {"--tiles " + gap, gap + "/00002.png",
       "is missing: tiles are numbered from 00000 up, with no gap (" + gap +
           "/00003.png is there)"},
      {"--tiles " + misnamed, misnamed + "/4.png",
       "a tile's name is five digits and .png, from 00000.png up"},
      {"--tiles " + small, small + "/00003.png",
       "the tile is 16 x 16 pixels, not 32 x 32 as the tiles before it or the tile type say"},
      {"--tiles " + unrecorded, unrecorded,
       "the tiles do not say their tile type (tst2png's do): give --tile-type, 1 to 6"},
      {"--tile-type 2 --tiles " + withNotes, withNotes + "/00000.png",
       "the tile is 32 x 32 pixels, not 16 x 16"},
      {"--tile-type 3 --tiles " + withNotes, withNotes + "/00000.png",
       "it records tile type 1, not the 3 that --tile-type gives"},
      {"--tiles " + badRecord, badRecord + "/00001.png",
       "the PNG's tile-type record is \"abc\", not a tile type from 1 to 6"},
      {"--tiles " + path("empty"), path("empty"), "holds no tiles (00000.png, 00001.png, ...)"},
      {"--tiles " + path("absent"), path("absent"), "cannot be opened: No such file or directory"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.arguments + " -o " + path("out.tst"));
    EXPECT_EQ(r.status, 1) << c.arguments;
    EXPECT_EQ(r.err.rfind("png2tst: " + c.file + ": " + c.reason, 0), 0u)
        << c.arguments << ": " << r.err;
    EXPECT_FALSE(fs::exists(path("out.tst"))) << c.arguments;
  }
  // The type given agrees with the tiles: the tileset of that type.
  const Outcome typed = run("--tile-type 3 --tiles " + unrecorded + " -o " + path("t3.tst"));
  ASSERT_EQ(typed.status, 0) << typed.err;
  Bytes asType3 = fixture::readFile(tileset);
  asType3[4] = 3;
  EXPECT_TRUE(fixture::readFile(path("t3.tst")) == asType3);
  for (const std::string& wrong :
       {"--tiles " + withNotes, "--tiles " + withNotes + " -o x.tst " + path("notes.tst"),
        "--tile-count 5 --tiles " + withNotes + " -o x.tst"}) {
    const Outcome r = run(wrong);
    EXPECT_EQ(r.status, 2) << wrong;
    EXPECT_NE(r.err.find("--tiles"), std::string::npos) << wrong << ": " << r.err;
  }
}

}  // namespace
