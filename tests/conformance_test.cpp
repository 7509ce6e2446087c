// The conformance corpus in tests/conformance/ through the plug-in, loaded as
// a host loads it: every tileset gives the picture of the PNG beside it (and
// the size its table row states), every file in refused/ is turned down with
// the refusal its row names, and the table and the folder list the same
// files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "header_check.h"
#include "loaded_plugin.h"
#include "programs.h"
#include "status.h"
#include "tileset_files.h"

#if !defined(CONFORMANCE_DIR)
#error "CONFORMANCE_DIR names tests/conformance"
#endif

namespace {

namespace fs = std::filesystem;

// One row of the corpus's table: the file, relative to the corpus folder,
// and its second column (a picture's "W × H", or a refusal's code name).
struct CorpusRow {
  std::string file;
  std::string outcome;
};

void PrintTo(const CorpusRow& row, std::ostream* out) {
  *out << row.file;
}

std::vector<CorpusRow> tableRows() {
  std::ifstream readme(fs::path(CONFORMANCE_DIR) / "README.md");
  const std::regex row(R"(^\| `([^`]+\.tst)` \| ([^|]+?) \| .+ \|$)");
  std::vector<CorpusRow> rows;
  std::smatch m;
  for (std::string line; std::getline(readme, line);) {
    if (std::regex_match(line, m, row)) rows.push_back({m[1], m[2]});
  }
  return rows;
}

bool isRefused(const CorpusRow& row) {
  return row.file.rfind("refused/", 0) == 0;
}

std::vector<CorpusRow> rowsWhere(bool refused) {
  std::vector<CorpusRow> picked;
  for (const CorpusRow& row : tableRows()) {
    if (isRefused(row) == refused) picked.push_back(row);
  }
  return picked;
}

std::string path(const std::string& file) {
  return (fs::path(CONFORMANCE_DIR) / file).string();
}

// A test name from a file name: its letters and digits.
struct NameRow {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name;
    for (char c : fs::path(info.param.file).stem().string()) {
      if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
    }
    return name;
  }
};

TEST(ConformanceCorpus, TheTableAndTheFolderListTheSameFiles) {
  std::set<std::string> listed;
  for (const CorpusRow& row : tableRows()) {
    EXPECT_TRUE(listed.insert(row.file).second) << row.file << " is listed twice";
  }
  EXPECT_GE(listed.size(), 30u) << "the table's rows were not found";
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(CONFORMANCE_DIR)) {
    const std::string relative = fs::relative(entry.path(), CONFORMANCE_DIR).generic_string();
    const std::string extension = entry.path().extension().string();
    if (entry.is_directory()) {
      EXPECT_EQ(relative, "refused") << "a folder the table does not know";
    } else if (extension == ".tst") {
      found.insert(relative);
      EXPECT_EQ(listed.count(relative), 1u) << relative << " has no row in the table";
    } else if (extension == ".png") {
      fs::path tileset = entry.path();
      tileset.replace_extension(".tst");
      EXPECT_TRUE(fs::exists(tileset) && relative.rfind("refused/", 0) != 0)
          << relative << " is the picture of no tileset";
    } else {
      EXPECT_EQ(relative, "README.md") << "a file the table does not know";
    }
  }
  for (const std::string& file : listed) {
    EXPECT_EQ(found.count(file), 1u) << "the table lists " << file << ", which is not there";
  }
}

class CorpusPictures : public testing::TestWithParam<CorpusRow> {};

TEST_P(CorpusPictures, ThePluginsLinesAndTheModelAreThePng) {
  const CorpusRow& row = GetParam();
  std::string png = path(row.file);
  png.replace(png.size() - 4, 4, ".png");
  const fixture::DecodedPng expected = fixture::readPng(png);
  ASSERT_FALSE(expected.rgba.empty()) << "no readable " << png;
  EXPECT_EQ(row.outcome, std::to_string(expected.width) + " × " + std::to_string(expected.height))
      << "the table's size for " << row.file;

  const fixture::PluginPicture plugin = fixture::pluginPicture(path(row.file));
  ASSERT_EQ(static_cast<uint32_t>(plugin.width), expected.width);
  ASSERT_EQ(static_cast<uint32_t>(plugin.height), expected.height);
  EXPECT_TRUE(plugin.rgba == expected.rgba) << "the plug-in's lines differ from " << png;

  const fixture::Bytes file = fixture::readFile(path(row.file));
  const int tileSize = fixture::tileSizeOf(static_cast<int16_t>(file[4] | file[5] << 8));
  for (uint32_t y = 0; y < expected.height; ++y) {
    for (uint32_t x = 0; x < expected.width; ++x) {
      const uint8_t* want = &expected.rgba[4 * (y * expected.width + x)];
      ASSERT_EQ(fixture::expectedPixel(file, static_cast<int>(expected.width), tileSize,
                                       static_cast<int>(x), static_cast<int>(y)),
                (fixture::Pixel{want[0], want[1], want[2], want[3]}))
          << "the model differs at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Conformance, CorpusPictures, testing::ValuesIn(rowsWhere(false)),
                         NameRow());

class CorpusRefusals : public testing::TestWithParam<CorpusRow> {};

TEST_P(CorpusRefusals, ThePluginRefusesItForTheReasonTheTableGives) {
  const CorpusRow& row = GetParam();
  fixture::OpenPicture picture(path(row.file));
  ASSERT_NE(picture.handle(), nullptr);
  EXPECT_EQ(picture.describe(), 0) << "the plug-in took " << row.file << " for a tileset";

  const fixture::Bytes file = fixture::readFile(path(row.file));
  tst::TilesetInfo info;
  const tst::Status status = tst::checkHeader(file.data(), file.size(), info);
  EXPECT_EQ(tst::codeName(status.code()), row.outcome) << tst::describe(status);
}

INSTANTIATE_TEST_SUITE_P(Conformance, CorpusRefusals, testing::ValuesIn(rowsWhere(true)),
                         NameRow());

}  // namespace
