// The pure helpers behind the entry points, tested directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode_session.h"
#include "header_check.h"
#include "label_copy.h"
#include "line_decoder.h"
#include "picture_geometry.h"
#include "strip_decoder.h"
#include "tileset_files.h"
#include "tileset_header.h"

namespace {

TEST(TilesetHeader, ReadsSignedLittleEndianFields) {
  const uint8_t bytes[] = {0x14, 0x00, 0xFF, 0x7F, 0xFE, 0xFF, 0xAA};
  const auto header = tst::parseHeader(bytes, sizeof bytes);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->version, 20);
  EXPECT_EQ(header->tileCount, 32767);
  EXPECT_EQ(header->tileType, -2);
  EXPECT_FALSE(tst::parseHeader(bytes, 5).has_value());
  EXPECT_FALSE(tst::parseHeader(nullptr, 6).has_value());
}

TEST(TilesetHeader, TileTypesSelectTheirSize) {
  const int32_t expected[] = {0, 32, 16, 32, 16, 32, 16, 0};
  for (int16_t type = 0; type < 8; ++type) EXPECT_EQ(tst::tileSizeForType(type), expected[type]);
  EXPECT_EQ(tst::tileSizeForType(-1), 0);
  EXPECT_EQ(tst::tileSizeForType(256 + 1), 0);
}

TEST(PictureGeometry, StripBytesAndOffsets) {
  const auto g = tst::describePicture({20, 10, 2});
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->stripBytes, 288 * 16 * 3);
  EXPECT_EQ(g->stripOffset(0), 6);
  EXPECT_EQ(g->stripOffset(1), 6 + 13824);
  // What an input holds of each strip: all, part, or none.
  EXPECT_EQ(g->stripBytesHeld(0, 6 + 13824 + 5), 13824u);
  EXPECT_EQ(g->stripBytesHeld(1, 6 + 13824 + 5), 5u);
  EXPECT_EQ(g->stripBytesHeld(2, 6 + 13824 + 5), 0u);
  // Far-off strips of the largest picture stay exact in 64 bits.
  const auto largest = tst::describePicture({20, 32767, 1});
  EXPECT_EQ(largest->stripOffset(3640), 6 + 3640LL * 27648);
}

TEST(LineDecoder, PicksColumnsOutOfColumnMajorTiles) {
  // Two 2x2 tiles: the strip holds tile 0 column 0 (rows 0, 1), column 1,
  // then tile 1 likewise. Pixel n is the bytes n, n + 100, 200.
  std::vector<uint8_t> strip;
  for (uint8_t n = 0; n < 8; ++n) strip.insert(strip.end(), {n, uint8_t(n + 100), 200});
  strip[3 * 5 + 0] = 0, strip[3 * 5 + 1] = 1, strip[3 * 5 + 2] = 2;  // key at tile 1, (0, 1)
  std::vector<uint8_t> out(4 * 4, 0xAB);
  tst::decodeLine(strip.data(), 4, 2, 1, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 101, 200, 255, 3, 103, 200, 255, 0, 1, 2, 0, 7, 107, 200,
                                       255}));
}

TEST(LineDecoder, KeyFillKeepsThePixelGrid) {
  std::vector<uint8_t> strip(12, 9);
  tst::fillWithKey(strip.data(), 4, 12);
  EXPECT_EQ(strip, (std::vector<uint8_t>{9, 9, 9, 9, 1, 2, 0, 1, 2, 0, 1, 2}));
}

TEST(LabelCopy, UsableBuffers) {
  char buffer[4] = {};
  EXPECT_TRUE(zor::labelBufferUsable(buffer, 4));
  EXPECT_TRUE(zor::labelBufferUsable(nullptr, 0));
  EXPECT_FALSE(zor::labelBufferUsable(nullptr, 1));
  EXPECT_FALSE(zor::labelBufferUsable(buffer, -1));
}

}  // namespace

namespace {

TEST(StripDecoder, AgreesWithTheLineDecoderOnEveryLine) {
  struct Case {
    int32_t width, tileSize;
  };
  uint32_t state = 12345;
  const auto nextByte = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  for (const Case c : {Case{288, 32}, Case{288, 16}, Case{32, 32}, Case{48, 16}, Case{96, 32}}) {
    const std::size_t raw = 3u * c.width * c.tileSize;
    std::vector<uint8_t> strip(raw + tst::kStripPadding, 0xEE);
    for (std::size_t p = 0; p < raw; p += 3) {
      const bool key = nextByte() % 4 == 0;
      const bool nearKey = !key && nextByte() % 3 == 0;  // one byte off the key
      strip[p] = key || nearKey ? 0 : nextByte();
      strip[p + 1] = key || nearKey ? 1 : nextByte();
      strip[p + 2] = key ? 2 : (nearKey ? 3 : nextByte());
    }
    for (tst::DecodePath path : {tst::DecodePath::kPortable, tst::fastestDecodePath()}) {
      std::vector<uint8_t> whole(4u * c.width * c.tileSize, 0xAB);
      tst::decodeStrip(path, strip.data(), c.width, c.tileSize, whole.data(), 4u * c.width);
      std::vector<uint8_t> line(4u * c.width);
      for (int32_t r = 0; r < c.tileSize; ++r) {
        tst::decodeLine(strip.data(), c.width, c.tileSize, r, line.data());
        ASSERT_TRUE(std::equal(line.begin(), line.end(), whole.begin() + r * line.size()))
            << c.width << " wide, tiles of " << c.tileSize << ", row " << r << ", path "
            << static_cast<int>(path);
      }
    }
  }
}

TEST(StripDecoder, KeyFillOfADecodedStripKeepsTheGapsBetweenLines) {
  std::vector<uint8_t> out(2 * 10, 9);
  tst::fillDecodedWithKey(out.data(), 2, 2, 10);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 2, 0, 0, 1, 2, 0, 9, 9,  //
                                       0, 1, 2, 0, 0, 1, 2, 0, 9, 9}));
}

}  // namespace

namespace {

TEST(HeaderCheck, NamesTheFaultAndSaysWhichFieldIsWrong) {
  struct Case {
    fixture::Bytes bytes;
    tst::HeaderFault fault;
    const char* sentence;
  };
  const Case cases[] = {
      {{},
       tst::HeaderFault::kTooShort,
       "the file holds 0 bytes, fewer than the 6 of a tileset header"},
      {{0x14, 0x00, 0x01, 0x00, 0x01},
       tst::HeaderFault::kTooShort,
       "the file holds 5 bytes, fewer than the 6 of a tileset header"},
      {fixture::header(19, 1, 1), tst::HeaderFault::kVersion, "the version field is 19, not 20"},
      {fixture::header(19, 0, 9), tst::HeaderFault::kVersion, "the version field is 19, not 20"},
      {fixture::header(20, 1, 7), tst::HeaderFault::kTileType, "the tile type is 7, not 1 to 6"},
      {fixture::header(20, 0, 0), tst::HeaderFault::kTileType, "the tile type is 0, not 1 to 6"},
      {fixture::header(20, 0, 2), tst::HeaderFault::kTileCount,
       "the tile count is 0, not 1 or more"},
      {fixture::header(20, -3, 2), tst::HeaderFault::kTileCount,
       "the tile count is -3, not 1 or more"},
  };
  for (const Case& c : cases) {
    const tst::HeaderCheck check = tst::checkHeader(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(check.ok()) << c.sentence;
    EXPECT_EQ(check.fault, c.fault) << c.sentence;
    EXPECT_EQ(tst::faultSentence(check), c.sentence);
    EXPECT_EQ(tst::notATileset(check), std::string("not a Brackenfold tileset: ") + c.sentence);
  }
  const fixture::Bytes good = fixture::header(20, 19, 2);
  const tst::HeaderCheck check = tst::checkHeader(good.data(), good.size());
  ASSERT_TRUE(check.ok());
  EXPECT_EQ(tst::faultSentence(check), "");
  EXPECT_EQ(check.geometry.width, 288);
  EXPECT_EQ(check.geometry.height, 48);
  EXPECT_EQ(check.geometry.strips(), 3);
  EXPECT_EQ(check.geometry.tileCount, 19);
}

// Hands a file over in pieces whose sizes follow `pieces` round and round,
// then ends, or fails at `failAt` bytes, as a pipe or a socket might.
class PiecewiseSource : public tst::ByteSource {
 public:
  PiecewiseSource(const fixture::Bytes& file, std::vector<std::size_t> pieces,
                  std::size_t failAt = SIZE_MAX)
      : file_(file), pieces_(std::move(pieces)), failAt_(failAt) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override {
    if (at_ >= failAt_) return -1;
    std::size_t n = std::min({size, pieces_[turn_++ % pieces_.size()], file_.size() - at_});
    n = std::min(n, failAt_ - at_);
    std::memcpy(into, file_.data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  std::size_t taken() const { return at_; }

 private:
  const fixture::Bytes& file_;
  std::vector<std::size_t> pieces_;
  std::size_t failAt_;
  std::size_t at_ = 0, turn_ = 0;
};

// A whole picture decoded by a session, every line `stride` bytes apart:
// pushed in pieces of `chunk` bytes, or pulled (chunk 0) from a source that
// hands over a few bytes at a time.
std::vector<uint8_t> sessionPicture(const fixture::Bytes& file, std::size_t chunk,
                                    std::size_t stride) {
  tst::DecodeSession session;
  std::vector<uint8_t> picture;
  const auto decodeReadyStrips = [&] {
    if (picture.empty()) picture.assign(stride * session.geometry().height, 0xEE);
    while (session.stripReady())
      session.decodeStripInto(&picture[stride * session.nextLine()], stride);
  };
  if (chunk == 0) {
    PiecewiseSource source(file, {1, 5, 333, 7, 4093});
    while (!session.finished()) {
      EXPECT_TRUE(session.pull(source));
      if (session.faulty()) return {};
      decodeReadyStrips();
    }
    return picture;
  }
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t piece = std::min(chunk, file.size() - at);
    const std::size_t taken = session.push(file.data() + at, piece);
    at += taken;
    if (session.faulty()) return {};
    if (session.headerChecked()) decodeReadyStrips();
    if (taken == 0 && !session.finished()) {
      ADD_FAILURE() << "took nothing mid-picture at byte " << at;
      return {};
    }
    if (session.finished()) break;
  }
  // The file ended: the rest shows as the plug-in shows a short file.
  session.endInput();
  if (session.faulty()) return {};
  decodeReadyStrips();
  return picture;
}

TEST(DecodeSession, AnyPiecesGiveThePictureTheFileLayoutDefines) {
  struct Case {
    const char* what;
    fixture::Bytes file;
  };
  fixture::Bytes cutInPixel = fixture::tileset(10, 1);
  cutInPixel.resize(fixture::pixelOffset(32, 3, 7, 11) + 2);
  fixture::Bytes extra = fixture::tileset(10, 1, 18);
  extra.insert(extra.end(), 5000, 7);  // bytes past the picture are never shown
  const Case cases[] = {
      {"one tile", fixture::tileset(1, 1)},        {"ten small tiles", fixture::tileset(10, 2)},
      {"nineteen tiles", fixture::tileset(19, 1)}, {"cut inside a pixel", cutInPixel},
      {"header only", fixture::tileset(12, 2, 0)}, {"more bytes than tiles", extra}};
  for (const Case& c : cases) {
    const tst::PictureGeometry g = tst::checkHeader(c.file.data(), c.file.size()).geometry;
    const std::size_t stride = g.lineBytes() + 8;
    for (std::size_t chunk :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4093}, c.file.size()}) {
      const std::vector<uint8_t> picture = sessionPicture(c.file, chunk, stride);
      ASSERT_EQ(picture.size(), stride * g.height) << c.what << ", chunks of " << chunk;
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
          const uint8_t* p = &picture[stride * y + 4 * x];
          ASSERT_EQ((fixture::Pixel{p[0], p[1], p[2], p[3]}),
                    fixture::expectedPixel(c.file, g.width, g.tileSize, x, y))
              << c.what << ", chunks of " << chunk << ", pixel " << x << "," << y;
        }
        // The gap between lines belongs to the caller.
        for (std::size_t k = g.lineBytes(); k < stride; ++k)
          ASSERT_EQ(picture[stride * y + k], 0xEE) << c.what;
      }
    }
  }
}

TEST(DecodeSession, TheHeaderIsGatheredAcrossPiecesAndCutShortByTheEnd) {
  const fixture::Bytes file = fixture::header(19, 4, 1);
  tst::DecodeSession faulty;
  for (std::size_t at = 0; at < file.size(); ++at) {
    EXPECT_FALSE(faulty.headerChecked());
    EXPECT_EQ(faulty.push(&file[at], 1), 1u);
  }
  ASSERT_TRUE(faulty.faulty());
  EXPECT_EQ(faulty.header().fault, tst::HeaderFault::kVersion);
  EXPECT_EQ(faulty.push(file.data(), file.size()), 0u) << "a faulty input takes no more";

  tst::DecodeSession cut;
  EXPECT_EQ(cut.push(file.data(), 2), 2u);
  cut.endInput();
  ASSERT_TRUE(cut.faulty());
  EXPECT_EQ(tst::faultSentence(cut.header()),
            "the file holds 2 bytes, fewer than the 6 of a tileset header");

  // Pulled, the header alone is read first, whatever the source could give.
  const fixture::Bytes good = fixture::tileset(3, 2);
  PiecewiseSource source(good, {1, 100000});
  tst::DecodeSession pulled;
  ASSERT_TRUE(pulled.pull(source));
  EXPECT_TRUE(pulled.headerChecked() && !pulled.faulty());
  EXPECT_EQ(source.taken(), tst::kHeaderSize);
  EXPECT_FALSE(pulled.stripReady());
}

TEST(DecodeSession, OnlyASourcesErrorFailsThePicture) {
  const fixture::Bytes file = fixture::tileset(19, 1);
  for (std::size_t failAt : {std::size_t{3}, std::size_t{6}, std::size_t{5000}}) {
    PiecewiseSource source(file, {4096}, failAt);
    tst::DecodeSession session;
    bool ok = true;
    while (ok && !session.finished() && !session.faulty()) {
      ok = session.pull(source);
      if (ok && session.stripReady()) session.decodeStrip();
    }
    EXPECT_FALSE(ok) << "failing at byte " << failAt;
    EXPECT_FALSE(session.inputEnded()) << "an error is not the end of the input";
  }
}

TEST(DecodeSession, OwnLinesAreOneStripAtATime) {
  const fixture::Bytes file = fixture::tileset(10, 2, 12);
  const tst::PictureGeometry g = tst::checkHeader(file.data(), file.size()).geometry;
  tst::DecodeSession session(true);
  EXPECT_EQ(session.push(file.data(), file.size()), tst::kHeaderSize);
  EXPECT_EQ(session.decodeStrip(), nullptr) << "no strip is ready yet";
  session.push(file.data() + 6, file.size() - 6);
  session.endInput();
  for (int strip = 0; strip < g.strips(); ++strip) {
    const int32_t first = session.nextLine();
    const uint8_t* lines = session.decodeStrip();
    ASSERT_NE(lines, nullptr);
    for (int row = 0; row < g.tileSize; ++row) {
      for (int x = 0; x < g.width; ++x) {
        const uint8_t* p = lines + row * g.lineBytes() + 4 * x;
        ASSERT_EQ((fixture::Pixel{p[0], p[1], p[2], p[3]}),
                  fixture::expectedPixel(file, g.width, g.tileSize, x, first + row));
      }
    }
  }
  EXPECT_TRUE(session.finished());
  EXPECT_EQ(session.decodeStrip(), nullptr);
}

}  // namespace
