// The converter as its users meet it: run as a program, its PNGs read back
// and held against the plug-in's lines.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "header_check.h"
#include "loaded_plugin.h"
#include "programs.h"
#include "tileset_files.h"
#include "tst2png_run.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Outcome;
using fixture::readPng;

class Tst2pngPictures : public Tst2png,
                        public testing::WithParamInterface<fixture::NamedTileset> {};

TEST_P(Tst2pngPictures, ReadBackAsThePluginsLines) {
  const std::string input = write(GetParam().name + ".tst", GetParam().bytes);
  const Outcome r = run(input);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string output = fs::path(input).replace_extension(".png").string();
  EXPECT_EQ(r.out, input + " -> " + output + " (" + std::to_string(readPng(output).width) + " x " +
                       std::to_string(readPng(output).height) + ")\n");
  const fixture::PluginPicture expected = fixture::pluginPicture(input);
  const fixture::DecodedPng png = readPng(output);
  EXPECT_EQ(png.width, static_cast<uint32_t>(expected.width));
  EXPECT_EQ(png.height, static_cast<uint32_t>(expected.height));
  EXPECT_TRUE(png.rgba == expected.rgba) << "differs from the plug-in's lines";
}

INSTANTIATE_TEST_SUITE_P(Files, Tst2pngPictures, testing::ValuesIn(fixture::pictureTable()),
                         [](const testing::TestParamInfo<fixture::NamedTileset>& info) {
                           return info.param.name;
                         });

// One 32-pixel tile of exactly `colours` colours; colour 0 is the key colour
// when `withKey` is set.
Bytes tileOfColours(int colours, bool withKey) {
  Bytes file = fixture::tileset(1, 1);
  for (int i = 0; i < 32 * 32; ++i) {
    const int c = i % colours;
    uint8_t* at = &file[6 + 3 * static_cast<std::size_t>(i)];
    if (withKey && c == 0) {
      at[0] = 0, at[1] = 1, at[2] = 2;
    } else {
      at[0] = static_cast<uint8_t>(c), at[1] = static_cast<uint8_t>(40 + c / 256), at[2] = 99;
    }
  }
  return file;
}

TEST_F(Tst2png, WritesTheSmallestColourTypeThatKeepsEveryPixel) {
  struct Case {
    int colours;
    bool withKey;
    int colourType, bitDepth;
    bool hasTrns;
  };
  const Case cases[] = {
      {1, true, PNG_COLOR_TYPE_PALETTE, 1, true},   {2, true, PNG_COLOR_TYPE_PALETTE, 1, true},
      {2, false, PNG_COLOR_TYPE_PALETTE, 1, false}, {4, true, PNG_COLOR_TYPE_PALETTE, 2, true},
      {16, true, PNG_COLOR_TYPE_PALETTE, 4, true},  {17, true, PNG_COLOR_TYPE_PALETTE, 8, true},
      {256, true, PNG_COLOR_TYPE_PALETTE, 8, true}, {257, true, PNG_COLOR_TYPE_RGB, 8, true},
      {257, false, PNG_COLOR_TYPE_RGB, 8, false},   {1024, true, PNG_COLOR_TYPE_RGB, 8, true},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.colours) + " colours" + (c.withKey ? " with the key" : "");
    const std::string input = write("c.tst", tileOfColours(c.colours, c.withKey));
    ASSERT_EQ(run(input).status, 0) << what;
    const fixture::DecodedPng png = readPng(path("c.png"));
    EXPECT_EQ(png.colourType, c.colourType) << what;
    EXPECT_EQ(png.bitDepth, c.bitDepth) << what;
    EXPECT_EQ(fixture::slurp(path("c.png")).find("tRNS") != std::string::npos, c.hasTrns) << what;
    EXPECT_TRUE(png.rgba == fixture::pluginPicture(input).rgba) << what << ": pixels changed";
  }
}

TEST_F(Tst2png, ALevelTradesSizeForTime) {
  const std::string input = write("t.tst", fixture::tileset(19, 1));
  ASSERT_EQ(run("--level 0 -o " + path("stored.png") + " " + input).status, 0);
  ASSERT_EQ(run("--level=9 -o " + path("small.png") + " " + input).status, 0);
  EXPECT_GT(fs::file_size(path("stored.png")), 2 * fs::file_size(path("small.png")));
  EXPECT_TRUE(readPng(path("stored.png")).rgba == fixture::pluginPicture(input).rgba);
}

TEST_F(Tst2png, DashONamesTheFileOrTheDirectory) {
  const std::string a = write("a.tst", fixture::tileset(2, 1));
  const std::string b = write("b.tst", fixture::tileset(3, 2));
  ASSERT_EQ(run(a + " -o " + path("picture.png")).status, 0);
  EXPECT_EQ(readPng(path("picture.png")).width, 64u);
  fs::create_directory(path("pngs"));
  ASSERT_EQ(run("-o " + path("pngs") + " " + a + " " + b).status, 0);
  EXPECT_EQ(readPng(path("pngs/a.png")).width, 64u);
  EXPECT_EQ(readPng(path("pngs/b.png")).width, 48u);

  const Outcome notDirectory = run("-o " + path("picture.png") + " " + a + " " + b);
  EXPECT_EQ(notDirectory.status, 2);
  EXPECT_NE(notDirectory.err.find("not a directory"), std::string::npos) << notDirectory.err;
}

TEST_F(Tst2png, ReportsEachFailingInputAndConvertsTheRest) {
  const std::string good1 = write("good1.tst", fixture::tileset(1, 1));
  const std::string bad = write("bad.tst", fixture::header(19, 1, 1));
  const std::string good2 = write("good2.tst", fixture::tileset(1, 2));
  const std::string missing = path("missing.tst");
  const Outcome r = run(good1 + " " + bad + " " + missing + " " + good2);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(bad + ": not a Brackenfold tileset: the version field is 19, not 20"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(missing + ": cannot be opened: No such file or directory"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"bad.tst", "good1.png", "good1.tst", "good2.png",
                                               "good2.tst"}));
}

TEST_F(Tst2png, ManyJobsGiveTheSameFilesAndMessagesAsOne) {
  std::vector<std::string> inputs;
  for (int i = 0; i < 24; ++i) {
    const Bytes file = i == 7 ? fixture::header(20, 3, 9)  // not a tileset
                              : fixture::tileset(static_cast<int16_t>(1 + i),
                                                 static_cast<int16_t>(1 + i % 6), -1, i);
    inputs.push_back(write("in" + std::to_string(i) + ".tst", file));
  }
  inputs.push_back(path("absent.tst"));
  std::string arguments;
  for (const std::string& input : inputs) arguments += " " + input;
  fs::create_directory(path("one"));
  fs::create_directory(path("four"));
  const Outcome one = run("-j 1 -o " + path("one") + arguments);
  const Outcome four = run("-j4 -o " + path("four") + arguments);
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(four.status, 1);
  const auto withFolder = [](std::string text, const std::string& folder) {
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder))
      text.replace(at, folder.size(), "OUT");
    return text;
  };
  EXPECT_EQ(withFolder(four.out, path("four")), withFolder(one.out, path("one")));
  EXPECT_EQ(four.err, one.err);
  EXPECT_NE(one.err.find("in7.tst: not a Brackenfold tileset"), std::string::npos) << one.err;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "in" + std::to_string(i) + ".png";
    EXPECT_EQ(fs::exists(path("one/" + name)), i != 7) << name;
    if (i != 7) {
      EXPECT_EQ(fixture::slurp(path("one/" + name)), fixture::slurp(path("four/" + name)));
    }
  }
}

TEST_F(Tst2png, QuietSaysNothingOfWhatWentWell) {
  const std::string good = write("good.tst", fixture::tileset(1, 1));
  const std::string bad = write("bad.tst", fixture::header(19, 1, 1));
  const Outcome r = run("--quiet " + good + " " + bad);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("bad.tst: not a Brackenfold tileset"), std::string::npos);
  EXPECT_TRUE(fs::exists(path("good.png")));
}

TEST_F(Tst2png, ShowsProgressOnATerminalOnly) {
  std::string inputs;
  for (int i = 0; i < 3; ++i)
    inputs += " " + write("p" + std::to_string(i) + ".tst", fixture::tileset(40, 1));
  const Outcome terminal =
      fixture::runInTerminal(std::string(TST2PNG_PATH) + " -j 1 --quiet" + inputs);
  EXPECT_EQ(terminal.status, 0);
  EXPECT_NE(terminal.out.find("of 3 files"), std::string::npos) << terminal.out;
  EXPECT_NE(terminal.out.find("million pixels"), std::string::npos) << terminal.out;
  // The line is cleared at the end, leaving the terminal as it was.
  ASSERT_GE(terminal.out.size(), 4u);
  EXPECT_EQ(terminal.out.substr(terminal.out.size() - 4), "\r\033[K");

  const Outcome piped = run("-j 1 --quiet" + inputs);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

TEST_F(Tst2png, InfoDescribesAndConvertsNothing) {
  const std::string input = write("t.tst", fixture::tileset(19, 2));
  const Outcome r = run("--info " + input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, input +
                       "\n  format: Brackenfold Tileset\n  width: 288\n  height: 48\n"
                       "  bits per pixel: 32\n  bytes per line: 1152\n  tiles: 19\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"t.tst"}));
}

TEST_F(Tst2png, UsageForHelpAndWrongArguments) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tst2png", 0), 0u) << help.out;
  const Outcome version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tst2png " PROJECT_VERSION_TEXT "\n", 0), 0u) << version.out;
  for (const char* wrong :
       {"--bogus x.tst", "", "-o", "--plugin", "-j 0 x.tst", "-j x x.tst", "--level 10 x.tst",
        "--level x.tst", "--quiet=1 x.tst", "-o - a.tst b.tst", "-o '' x.tst"}) {
    const Outcome r = run(wrong);
    EXPECT_EQ(r.status, 2) << wrong;
    // What is wrong, and where to look: two lines, not the whole help.
    EXPECT_EQ(r.err.rfind("tst2png: ", 0), 0u) << wrong << ": " << r.err;
    EXPECT_NE(r.err.find("\nTry 'tst2png --help' for more information.\n"), std::string::npos)
        << wrong;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << wrong << ": " << r.err;
  }
}

struct PluginFailure {
  const char* plugin;
  const char* message;
};

TEST_F(Tst2png, NamesThePluginFault) {
  const std::string input = write("t.tst", fixture::tileset(1, 1));
  const PluginFailure cases[] = {
      {FAKE_REFUSES_LINE_PATH, ": the plug-in refused line 5"},
      {FAKE_SHRINKS_FILE_PATH, ": the file shrank from 3078 to 6 bytes while it was read"},
      // The plug-in opens the file by name: another file in its place, or
      // this one changed, is refused rather than read with the facts (the
      // record among them) that tst2png read from the first.
      {FAKE_REPLACES_FILE_PATH, ": the file was replaced while it was read"},
      {FAKE_CHANGES_FILE_PATH, ": the file changed while it was read"},
      {FAKE_DECLINES_VERSION_PATH, " declines interface version 2"},
      {FAKE_MISSING_SYMBOL_PATH, " has no entry point zorSavePictureExit"},
      {"/nonexistent/plugin.so", "cannot load plug-in /nonexistent/plugin.so"},
  };
  for (const PluginFailure& c : cases) {
    const Outcome r = run(std::string("--plugin ") + c.plugin + " " + input);
    EXPECT_EQ(r.status, 1) << c.plugin;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"t.tst"})) << c.plugin;
    write("t.tst", fixture::tileset(1, 1));
  }
}

// A PNG given in a tileset's place is named as one, with the tool it is
// for, before its default output is found to be itself.
TEST_F(Tst2png, APngGivenInPlaceOfATilesetIsNamed) {
  const std::string tileset = write("t.tst", fixture::tileset(3, 1));
  ASSERT_EQ(run("--quiet " + tileset).status, 0);
  const std::string png = path("t.png");
  for (const std::string& arguments : {png, "-o " + path("x.png") + " " + png, "--info " + png}) {
    const Outcome r = run(arguments);
    EXPECT_EQ(r.status, 1) << arguments;
    EXPECT_EQ(r.err, "tst2png: " + png +
                         ": is a PNG, not a Brackenfold tileset (png2tst makes tilesets of "
                         "PNGs)\n")
        << arguments;
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"t.png", "t.tst"}));
}

// The .tsx beside a PNG is never written over the input.
TEST_F(Tst2png, TheTsxIsNeverTheInput) {
  const Bytes tileset = fixture::tileset(3, 1);
  const std::string input = write("named.tsx", tileset);
  const Outcome r = run("--tsx " + input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tst2png: " + input + ": the output " + input + " is the input itself\n");
  EXPECT_EQ(fixture::readFile(input), tileset);
  EXPECT_EQ(files(), std::vector<std::string>{"named.tsx"});
}

// --tiles DIR: each tile a PNG in a folder made for them, or one that was
// empty; a folder that holds anything is refused before any work.
TEST_F(Tst2png, TilesGoIntoANewOrEmptyFolder) {
  const std::string input = write("t.tst", fixture::tileset(3, 2));
  const Outcome made = run("--tiles " + path("new") + " " + input);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, input + " -> " + path("new") + " (3 tiles of 16 x 16)\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path("new")))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"00000.png", "00001.png", "00002.png"}));

  std::filesystem::create_directory(path("empty"));
  EXPECT_EQ(run("--quiet --tiles " + path("empty") + " " + input).status, 0);
  EXPECT_TRUE(std::filesystem::exists(path("empty/00002.png")));

  const Bytes note = {'k', 'e', 'e', 'p'};
  std::filesystem::create_directory(path("full"));
  write("full/note.txt", note);
  write("file", note);
  struct Case {
    std::string folder, reason;
  };
  for (const Case& c :
       {Case{path("full"),
             "it already holds files (tiles go into a new or empty folder, so that no stale tile "
             "joins a later assembly)"},
        Case{path("file"), "Not a directory"},
        Case{path("absent/new"), "No such file or directory"}}) {
    const Outcome r = run("--tiles " + c.folder + " " + input);
    EXPECT_EQ(r.status, 1) << c.folder;
    EXPECT_EQ(r.err, "tst2png: " + input + ": cannot write " + c.folder + ": " + c.reason + "\n");
  }
  EXPECT_EQ(fixture::readFile(path("full/note.txt")), note);
  EXPECT_EQ(files(), (std::vector<std::string>{"empty", "file", "full", "new", "t.tst"}))
      << "no temporary folder is left";
  for (const std::string& wrong :
       {"--tiles " + path("x") + " " + input + " " + input,
        "--tiles " + path("x") + " --info " + input, "--tiles " + path("x") + " -o y.png " + input,
        "--json " + input}) {
    EXPECT_EQ(run(wrong).status, 2) << wrong;
  }
}

// --info --json: one object a line, in the order given, every fact the
// core's; a file that is no tileset gets its reason, and the status says so.
TEST_F(Tst2png, InfoInJsonDescribesEachFileInOrder) {
  Bytes cut = fixture::tileset(14, 1, 10);
  cut.resize(cut.size() + 100);
  const std::string quoted = "say \"hi\"\\\xff.tst";
  const std::vector<std::string> inputs = {write("whole.tst", fixture::tileset(19, 2)),
                                           write("cut.tst", cut),
                                           write("extra.tst", fixture::tileset(10, 1, 14)),
                                           write("old.tst", fixture::header(19, 1, 1)),
                                           path("absent.tst"),
                                           write(quoted, fixture::tileset(1, 5))};
  std::string arguments;
  for (const std::string& input : inputs) arguments += " '" + input + "'";
  const Outcome r = run("--info --json" + arguments);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const std::string escaped = path("say \\\"hi\\\"\\\\\xEF\xBF\xBD.tst");
  EXPECT_EQ(r.out,
            "{\"file\":\"" + inputs[0] +
                "\",\"width\":288,\"height\":48,\"tile_size\":16,\"tile_type\":2,"
                "\"tile_count\":19,\"bytes\":14598,\"tiles_held\":19,\"extra_bytes\":0,"
                "\"complete\":true}\n"
                "{\"file\":\"" +
                inputs[1] +
                "\",\"width\":288,\"height\":64,\"tile_size\":32,\"tile_type\":1,"
                "\"tile_count\":14,\"bytes\":30826,\"tiles_held\":10,\"extra_bytes\":0,"
                "\"complete\":false}\n"
                "{\"file\":\"" +
                inputs[2] +
                "\",\"width\":288,\"height\":64,\"tile_size\":32,\"tile_type\":1,"
                "\"tile_count\":10,\"bytes\":43014,\"tiles_held\":10,\"extra_bytes\":12288,"
                "\"complete\":true}\n"
                "{\"file\":\"" +
                inputs[3] +
                "\",\"error\":\"not a Brackenfold tileset: the version field is 19, not 20\"}\n"
                "{\"file\":\"" +
                inputs[4] + "\",\"error\":\"cannot be opened: No such file or directory\"}\n" +
                "{\"file\":\"" + escaped +
                "\",\"width\":32,\"height\":32,\"tile_size\":32,\"tile_type\":5,"
                "\"tile_count\":1,\"bytes\":3078,\"tiles_held\":1,\"extra_bytes\":0,"
                "\"complete\":true}\n");
  const Outcome sample = run("--info --json " + std::string(SAMPLE_TILESET));
  EXPECT_EQ(sample.status, 0);
  EXPECT_EQ(sample.out, "{\"file\":\"" + std::string(SAMPLE_TILESET) +
                            "\",\"width\":288,\"height\":64,\"tile_size\":32,\"tile_type\":1,"
                            "\"tile_count\":14,\"bytes\":43014,\"tiles_held\":14,"
                            "\"extra_bytes\":0,\"complete\":true}\n");
}

// A file name may hold any bytes; the JSON is UTF-8 whatever they are: a
// byte that starts no UTF-8 sequence, or a sequence cut short, as U+FFFD,
// and control characters escaped.
TEST_F(Tst2png, InfoInJsonWritesAnyFileNameAsUtf8) {
  struct Case {
    std::string name, json;
  };
  const Case cases[] = {{"tab\there", "tab\\there"},
                        {"line\nfeed", "line\\nfeed"},
                        {"bell\a", "bell\\u0007"},
                        {"kept \xC3\xAF 😀", "kept \xC3\xAF 😀"},
                        {"latin1\xE9", "latin1\xEF\xBF\xBD"},
                        {"cut\xE2\x82x", "cut\xEF\xBF\xBDx"},
                        {"overlong\xC0\xAF", "overlong\xEF\xBF\xBD\xEF\xBF\xBD"},
                        {"surrogate\xED\xA0\x80", "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}};
  std::string arguments, expected;
  for (const Case& c : cases) {
    arguments += " '" + path(c.name) + "'";
    expected += "{\"file\":\"" + path(c.json) +
                "\",\"error\":\"cannot be opened: No such file or directory\"}\n";
  }
  const Outcome r = run("--info --json" + arguments);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
}

#if defined(TILED_PATH)
// One of Tiled's programs, with Qt's runtime files and Tiled's single-instance socket
// in the scratch folder `scratch`.
Outcome runTiled(const std::string& program, const std::string& arguments,
                 const std::string& scratch) {
  return fixture::runCommand("QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + scratch +
                                 "' TMPDIR='" + scratch + "' " + program + " " + arguments,
                             scratch);
}

// Whether tmxrasterizer draws the plug-in's picture of `tileset` from a map
// of the picture's size, written beside the .tsx `tsx` (a name that needs no
// escaping in XML), whose every place holds its own tile.
testing::AssertionResult tiledDrawsThePluginsPicture(const std::string& tsx,
                                                     const std::string& tileset,
                                                     const std::string& scratch) {
  const Bytes bytes = fixture::readFile(tileset);
  tst::TilesetInfo info;
  if (!tst::checkHeader(bytes.data(), bytes.size(), info).isOk())
    return testing::AssertionFailure() << tileset << " is no tileset";
  const tst::PictureGeometry& g = info.geometry;
  const fs::path folder = fs::path(tsx).parent_path();
  std::ofstream map(folder / "map.tmx");
  map << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
         "orientation=\"orthogonal\" renderorder=\"right-down\" width=\""
      << g.tilesPerStrip() << "\" height=\"" << g.strips() << "\" tilewidth=\"" << g.tileSize
      << "\" tileheight=\"" << g.tileSize
      << "\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n <tileset firstgid=\"1\" "
         "source=\""
      << fs::path(tsx).filename().string() << "\"/>\n <layer id=\"1\" name=\"tiles\" width=\""
      << g.tilesPerStrip() << "\" height=\"" << g.strips() << "\">\n  <data encoding=\"csv\">\n";
  for (int32_t place = 0; place < g.places(); ++place)
    map << place + 1 << (place + 1 < g.places() ? "," : "\n");
  map << "</data>\n </layer>\n</map>\n";
  map.close();
  const std::string drawn = (folder / "map.png").string();
  const Outcome rendered = runTiled(
      TMXRASTERIZER_PATH, "'" + (folder / "map.tmx").string() + "' '" + drawn + "'", scratch);
  if (rendered.status != 0) return testing::AssertionFailure() << rendered.err;
  const fixture::DecodedPng png = readPng(drawn);
  const fixture::PluginPicture plugin = fixture::pluginPicture(tileset);
  if (png.width != static_cast<uint32_t>(plugin.width) ||
      png.height != static_cast<uint32_t>(plugin.height)) {
    return testing::AssertionFailure() << "drawn " << png.width << " x " << png.height;
  }
  int wrong = 0;
  for (std::size_t i = 0; i < plugin.rgba.size(); i += 4) {
    // A renderer keeps no colour under alpha 0.
    const bool same =
        png.rgba[i + 3] == plugin.rgba[i + 3] &&
        (plugin.rgba[i + 3] == 0 || std::equal(&png.rgba[i], &png.rgba[i + 3], &plugin.rgba[i]));
    wrong += same ? 0 : 1;
  }
  if (wrong != 0) return testing::AssertionFailure() << wrong << " pixels differ";
  return testing::AssertionSuccess();
}
#endif

// --tsx: a Tiled tileset beside each PNG, which Tiled opens with the tile
// size and columns, and whose tiles, in a map that puts each in its place,
// tmxrasterizer renders as the plug-in's picture.
TEST_F(Tst2png, TsxOpensInTiledAsThePluginsPicture) {
#if !defined(TILED_PATH)
  GTEST_SKIP() << "Tiled is not installed (apt-get install tiled)";
#else
  struct Case {
    std::string name;
    Bytes bytes;
  };
  for (const Case& c :
       {Case{"sample", fixture::readFile(SAMPLE_TILESET)}, Case{"small", fixture::tileset(30, 4)},
        Case{"extra", fixture::tileset(10, 1, 14)}}) {
    const std::string input = write(c.name + ".tst", c.bytes);
    std::filesystem::create_directory(path(c.name));
    const Outcome converted =
        run("--quiet --tsx -o " + path(c.name + "/" + c.name + ".png") + " " + input);
    ASSERT_EQ(converted.status, 0) << converted.err;
    tst::TilesetInfo info;
    ASSERT_TRUE(tst::checkHeader(c.bytes.data(), c.bytes.size(), info).isOk());
    const tst::PictureGeometry& g = info.geometry;
    const Outcome exported =
        runTiled(TILED_PATH,
                 "--export-tileset json '" + path(c.name + "/" + c.name + ".tsx") + "' '" +
                     path(c.name + ".json") + "'",
                 path(""));
    ASSERT_EQ(exported.status, 0) << c.name << ": " << exported.err;
    const std::string json = fixture::slurp(path(c.name + ".json"));
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, int> >{{"tilewidth", g.tileSize},
                                                   {"tileheight", g.tileSize},
                                                   {"columns", g.tilesPerStrip()},
                                                   {"tilecount", g.places()},
                                                   {"imagewidth", g.width},
                                                   {"imageheight", g.height}}) {
      EXPECT_TRUE(std::regex_search(
          json, std::regex("\"" + key + "\": *" + std::to_string(value) + "[,\n ]")))
          << c.name << ": " << key << " in " << json;
    }
    EXPECT_TRUE(tiledDrawsThePluginsPicture(path(c.name + "/" + c.name + ".tsx"), input, path("")))
        << c.name;
  }
#endif
}

// A PNG's name goes into its .tsx as XML holds it, so that Tiled finds the
// PNG by it and shows the tileset under it: tab, line feed and carriage
// return kept, and a colon, before which Tiled would see a URL's scheme,
// read as part of a file name.
TEST_F(Tst2png, TsxNamesAnyPngThatXmlCanHold) {
#if !defined(TILED_PATH)
  GTEST_SKIP() << "Tiled is not installed (apt-get install tiled)";
#else
  const std::string input = write("t.tst", fixture::tileset(3, 2));
  int folder = 0;
  for (const std::string name : {"tab\there", "line\nfeed", "carriage\rreturn", "a:b", "http:x",
                                 "q\"&<>", " l\xC3\xAF 😀", "50%20#1?"}) {
    const std::string dir = path("f" + std::to_string(folder++));
    fs::create_directory(dir);
    const Outcome r = run("--quiet --tsx -o '" + dir + "/" + name + ".png' " + input);
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    // The .tsx names the PNG relative to its own folder, wherever it is.
    fs::copy_file(dir + "/" + name + ".tsx", dir + "/plain.tsx");
    const Outcome exported = runTiled(
        TILED_PATH, "--export-tileset json '" + dir + "/plain.tsx' '" + dir + "/t.json'", path(""));
    ASSERT_EQ(exported.status, 0) << name << ": " << exported.err;
    EXPECT_EQ(nlohmann::json::parse(fixture::slurp(dir + "/t.json")).at("name").get<std::string>(),
              name);
    EXPECT_TRUE(tiledDrawsThePluginsPicture(dir + "/plain.tsx", input, path(""))) << name;
  }
#endif
}

// A name that XML cannot hold (no UTF-8, or another control character) would
// make a .tsx that is no XML, or that names another file: refused, with the
// reason, before anything is written.
TEST_F(Tst2png, TsxRefusesANameThatXmlCannotHold) {
  const std::string input = write("t.tst", fixture::tileset(3, 2));
  struct Case {
    std::string name, reason;
  };
  for (const Case& c :
       {Case{"bell\a", "holds a control character"},
        Case{"escape\x1B[0m", "holds a control character"},
        Case{"latin1\xE9", "is not valid UTF-8"}, Case{"cut\xE2\x82", "is not valid UTF-8"},
        Case{"overlong\xC0\xAF", "is not valid UTF-8"},
        Case{"surrogate\xED\xA0\x80", "is not valid UTF-8"},
        Case{"past\xF4\x90\x80\x80", "is not valid UTF-8"},
        Case{"nonchar\xEF\xBF\xBF", "holds U+FFFE or U+FFFF"}}) {
    const Outcome r = run("--tsx -o '" + path(c.name + ".png") + "' " + input);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "tst2png: " + input + ": cannot write " + path(c.name + ".tsx") +
                         ": XML cannot name its image " + c.name + ".png, whose name " + c.reason +
                         "\n");
  }
  EXPECT_EQ(files(), std::vector<std::string>{"t.tst"});
}

}  // namespace
