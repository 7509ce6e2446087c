// The one rule for the tile type and count a save uses, through the core:
// what a caller asks for and what a picture recorded, each as its front end
// finds it (text, or a number), read strictly, refused with a reason that
// names where it came from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_source.h"
#include "tileset_decoder.h"
#include "tileset_encoder.h"
#include "tileset_files.h"

namespace {

using Code = tst::Status::Code;
using tst::GivenSetting;

// The picture of fourteen 16-pixel tiles: 288 x 32, which nine 32-pixel
// tiles also fill, so that a type chosen from the size is 1.
struct Picture {
  std::vector<uint8_t> rgba;
  tst::PictureView view() const { return {rgba.data(), 288, 32, 4 * 288}; }
};

const Picture& fourteenSmallTiles() {
  static const Picture picture = [] {
    const fixture::Bytes file = fixture::tileset(14, 2);
    tst::MemorySource source(file.data(), file.size());
    tst::Decoder decoder(source);
    Picture p;
    p.rgba.resize(4 * 288 * 32);
    EXPECT_TRUE(decoder.readHeader().isOk());
    EXPECT_TRUE(decoder.decodeImage(p.rgba.data(), 4 * 288).isOk());
    return p;
  }();
  return picture;
}

GivenSetting text(const char* value, const char* where = "the origin") {
  return GivenSetting::text(value, where);
}

struct Case {
  const char* what;
  tst::SaveRequest request;
  int32_t type, count;  // what the save settles on; 0 when refused
  Code code;            // kOk, or the refusal
  std::string sentence;
};

tst::SaveRequest request(GivenSetting type, GivenSetting count, GivenSetting recordedType,
                         GivenSetting recordedCount, bool chooseType = true) {
  tst::SaveRequest r;
  r.tileType = type;
  r.tileCount = count;
  r.recordedType = recordedType;
  r.recordedCount = recordedCount;
  r.chooseType = chooseType;
  return r;
}

const GivenSetting none;

std::vector<Case> settledCases() {
  return {
      {"nothing given: the size's type, the picture's count", request(none, none, none, none), 1, 9,
       Code::kOk, ""},
      {"a type asked for", request(text("2"), none, none, none), 2, 14, Code::kOk, ""},
      {"leading zeros are still decimal", request(text("02"), text("0015"), none, none), 2, 15,
       Code::kOk, ""},
      {"a count recorded without a type applies to the type asked for",
       request(text("2"), none, none, text("17")), 2, 17, Code::kOk, ""},
      {"a count asked for without a type applies to the type recorded",
       request(none, text("16"), text("2"), none), 2, 16, Code::kOk, ""},
      {"a count recorded without a type applies to the type chosen",
       request(none, none, none, text("9")), 1, 9, Code::kOk, ""},
      {"the record", request(none, none, text("2"), text("17")), 2, 17, Code::kOk, ""},
      {"a record of the type asked for", request(text("2"), none, text("2"), text("17")), 2, 17,
       Code::kOk, ""},
      {"a record of another type: its count does not apply",
       request(text("1"), none, text("2"), text("14")), 1, 9, Code::kOk, ""},
      {"a type asked for overrides a record that is no type, and its count",
       request(text("2"), none, text("abc"), text("16")), 2, 14, Code::kOk, ""},
      {"a count asked for overrides a recorded count that is no count",
       request(none, text("12"), text("2"), text("-4")), 2, 12, Code::kOk, ""},
      {"plain integers, as integer interfaces give them (0: none)", request(2, 0, 0, 0), 2, 14,
       Code::kOk, ""},
      {"a number someone is named for",
       request(GivenSetting::number(2, "the argument"), none, none, none), 2, 14, Code::kOk, ""},
  };
}

std::vector<Case> refusedCases() {
  const char* typeRange = ", not a tile type from 1 to 6";
  const char* countRange = ", not a tile count from 1 to 32767";
  std::vector<Case> cases;
  // Every malformed or out-of-range text, as a type and as a count.
  for (const char* bad : {"abc", "1.5", "0x1", "99999999999", "-1", "7", "", "0", " 2", "2 ", "+2",
                          "1e3", "-", "--1", "2\n"}) {
    const std::string shown = std::string("\"") + (std::string(bad) == "2\n" ? "2?" : bad) + "\"";
    cases.push_back({"type", request(text(bad, "Qt's subtype"), none, none, none), 0, 0,
                     Code::kNoSuchTileType, "Qt's subtype is " + shown + typeRange});
    cases.push_back({"recorded type",
                     request(none, none, text(bad, "the PNG's tile-type record"), none), 0, 0,
                     Code::kNoSuchTileType, "the PNG's tile-type record is " + shown + typeRange});
    if (std::string(bad) == "7") continue;  // a count of 7 is a count
    cases.push_back({"count", request(none, text(bad, "the option tile-count"), none, none), 0, 0,
                     Code::kTileCountRange, "the option tile-count is " + shown + countRange});
    cases.push_back({"recorded count",
                     request(none, none, text("1"), text(bad, "the pixbuf's option tile-count")), 0,
                     0, Code::kTileCountRange,
                     "the pixbuf's option tile-count is " + shown + countRange});
  }
  cases.push_back({"a count past the most", request(none, text("32768", "the option"), none, none),
                   0, 0, Code::kTileCountRange,
                   std::string("the option is \"32768\"") + countRange});
  cases.push_back({"numbers someone is named for",
                   request(GivenSetting::number(0, "the argument tile-type"), none, none, none), 0,
                   0, Code::kNoSuchTileType,
                   std::string("the argument tile-type is 0") + typeRange});
  cases.push_back(
      {"a large number",
       request(none, GivenSetting::number(int64_t{1} << 33, "the argument"), none, none), 0, 0,
       Code::kTileCountRange, std::string("the argument is 8589934592") + countRange});
  cases.push_back({"a plain integer keeps the encoder's sentence", request(9, 0, 0, 0), 0, 0,
                   Code::kNoSuchTileType, "there is no tile type 9: the types are 1 to 6"});
  cases.push_back({"long text is cut, and bytes that do not print are shown as ?",
                   request(text("123456789012345678901234567890"), none, none, none), 0, 0,
                   Code::kNoSuchTileType,
                   std::string("the origin is \"123456789012345678901234...\"") + typeRange});
  cases.push_back({"bytes that do not print", request(text("\x01\xC3\xA9\""), none, none, none), 0,
                   0, Code::kNoSuchTileType, std::string("the origin is \"????\"") + typeRange});
  cases.push_back({"text without a name",
                   request(GivenSetting::text("x", nullptr), none, none, none), 0, 0,
                   Code::kNoSuchTileType, std::string("the value is \"x\"") + typeRange});
  cases.push_back({"a recorded count that applies is read",
                   request(text("2"), none, none, text("0", "the image text tile-count")), 0, 0,
                   Code::kTileCountRange,
                   std::string("the image text tile-count is \"0\"") + countRange});
  cases.push_back({"nothing says the type where none may be chosen",
                   request(none, none, none, text("14"), false), 0, 0, Code::kTypeNeeded,
                   "nothing says the tile type: 1 to 6 (odd types have 32-pixel tiles, even ones "
                   "16)"});
  cases.push_back({"a count the size does not fit", request(text("2"), text("20"), none, none), 0,
                   0, Code::kSizeFitsNotCount,
                   "a 288 x 32 picture is no tileset of 20 tiles of 16 pixels, which is 288 x 48"});
  return cases;
}

TEST(SaveRequest, SettlesTheTypeAndCountByOneRule) {
  for (const Case& c : settledCases()) {
    tst::TilesetBytes file;
    tst::EncodeSettings settled;
    const tst::Status status =
        tst::saveTileset(fourteenSmallTiles().view(), c.request, file, &settled);
    ASSERT_TRUE(status.isOk()) << c.what << ": " << tst::describe(status);
    EXPECT_EQ(settled.tileType, c.type) << c.what;
    EXPECT_EQ(settled.tileCount, c.count) << c.what;
    // The file says so.
    ASSERT_GE(file.size(), 6u) << c.what;
    EXPECT_EQ(file.data()[2] | file.data()[3] << 8, c.count) << c.what;
    EXPECT_EQ(file.data()[4] | file.data()[5] << 8, c.type) << c.what;
  }
}

TEST(SaveRequest, RefusesWhatIsNoTypeOrCountNamingWhereItCameFrom) {
  for (const Case& c : refusedCases()) {
    tst::TilesetBytes file;
    const tst::Status status = tst::saveTileset(fourteenSmallTiles().view(), c.request, file);
    EXPECT_EQ(status.code(), c.code) << c.what << ": " << c.sentence;
    EXPECT_EQ(tst::describe(status), c.sentence) << c.what;
    EXPECT_EQ(file.size(), 0u) << c.what;
    // A copy says the same: the origin travels with the status.
    const tst::Status copy = status;
    EXPECT_EQ(tst::describe(copy), c.sentence) << c.what;
  }
}

TEST(SaveRequest, IsReadWithoutAPicture) {
  // What a front end can refuse before it does any other work.
  tst::EncodeSettings settings;
  tst::Status status = tst::readSaveRequest(request(none, none, text("2"), text("-4")), settings);
  EXPECT_EQ(tst::codeName(status.code()), std::string("BAD_TILE_COUNT"));
  EXPECT_STREQ(status.origin(), "the origin");
  EXPECT_STREQ(status.shownValue(), "\"-4\"");
  EXPECT_EQ(status.value(0), -4);
  status = tst::readSaveRequest(request(none, none, text("7"), none), settings);
  EXPECT_EQ(tst::codeName(status.code()), std::string("BAD_TILE_TYPE"));
  EXPECT_EQ(status.value(0), 7);
  // What the request leaves open is 0, for the picture to choose.
  ASSERT_TRUE(tst::readSaveRequest(request(none, text("12"), none, none), settings).isOk());
  EXPECT_EQ(settings.tileType, 0);
  EXPECT_EQ(settings.tileCount, 12);
  // A status of another kind has no origin.
  EXPECT_STREQ(tst::Status::inputFailed("gone").origin(), "");
  EXPECT_STREQ(tst::Status::noSuchTileType(9).shownValue(), "");
}

TEST(SaveRequest, ReadsEachValueAlone) {
  int32_t value = -1;
  EXPECT_TRUE(tst::readTileType(GivenSetting(), value).isOk());
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(tst::readTileType(text("6"), value).isOk());
  EXPECT_EQ(value, 6);
  EXPECT_TRUE(tst::readTileCount(text("32767"), value).isOk());
  EXPECT_EQ(value, 32767);
  // Text is read to its size, not to a nul.
  EXPECT_FALSE(tst::readTileType(GivenSetting::text("2\0", 2, "here"), value).isOk());
  EXPECT_TRUE(tst::readTileType(GivenSetting::text("2x", 1, "here"), value).isOk());
  EXPECT_EQ(value, 2);
  // Null text is nothing given.
  EXPECT_FALSE(GivenSetting::text(nullptr, "here").given());
  EXPECT_TRUE(tst::readTileCount(GivenSetting::text(nullptr, "here"), value).isOk());
  EXPECT_EQ(value, 0);
}

}  // namespace
