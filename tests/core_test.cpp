// The pure helpers behind the entry points, tested directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "label_copy.h"
#include "line_decoder.h"
#include "picture_geometry.h"
#include "strip_decoder.h"
#include "strip_stream.h"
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
  EXPECT_EQ(tst::stripFileOffset(0, g->stripBytes), 6);
  EXPECT_EQ(tst::stripFileOffset(1, g->stripBytes), 6 + 13824);
  // Far-off lines stay exact in 64 bits.
  EXPECT_EQ(tst::stripFileOffset(134217727, 27648), 6 + 134217727LL * 27648);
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

TEST(DescribeTileset, SaysWhichFieldIsWrong) {
  struct Case {
    fixture::Bytes bytes;
    const char* problem;
  };
  const Case cases[] = {
      {{0x14, 0x00, 0x01, 0x00, 0x01},
       "the file holds 5 bytes, fewer than the 6 of a tileset header"},
      {fixture::header(19, 1, 1), "the version field is 19, not 20"},
      {fixture::header(20, 1, 7), "the tile type is 7, not 1 to 6"},
      {fixture::header(20, 1, 0), "the tile type is 0, not 1 to 6"},
      {fixture::header(20, 0, 2), "the tile count is 0, not 1 or more"},
      {fixture::header(20, -3, 2), "the tile count is -3, not 1 or more"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(tst::describeTileset(c.bytes.data(), c.bytes.size(), &problem).has_value());
    EXPECT_EQ(problem, c.problem);
    EXPECT_FALSE(tst::describeTileset(c.bytes.data(), c.bytes.size()).has_value());
  }
  const fixture::Bytes good = fixture::header(20, 19, 2);
  std::string untouched = "none";
  const auto geometry = tst::describeTileset(good.data(), good.size(), &untouched);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(untouched, "none");
  EXPECT_EQ(geometry->width, 288);
  EXPECT_EQ(geometry->height, 48);
  EXPECT_EQ(geometry->strips(), 3);
}

// A whole picture decoded through a StripStream fed in pieces of `chunk`
// bytes, every line `stride` bytes apart, as front ends that stream do.
std::vector<uint8_t> streamPicture(const fixture::Bytes& file, std::size_t chunk,
                                   std::size_t stride) {
  const auto geometry = tst::describeTileset(file.data(), file.size());
  if (!geometry) return {};
  std::vector<uint8_t> picture(stride * geometry->height, 0xEE);
  tst::StripStream stream(*geometry);
  for (std::size_t at = tst::kHeaderSize; at < file.size() && !stream.finished();) {
    const std::size_t piece = std::min(chunk, file.size() - at);
    const std::size_t taken = stream.take(file.data() + at, piece);
    at += taken;
    if (stream.stripGathered()) {
      stream.decodeInto(&picture[stride * stream.nextLine()], stride);
    } else if (taken < piece) {
      ADD_FAILURE() << "took " << taken << " of " << piece << " bytes mid-strip";
      return {};
    }
  }
  // The file ended: the rest shows as the plug-in shows a short file.
  while (!stream.finished()) stream.decodeInto(&picture[stride * stream.nextLine()], stride);
  return picture;
}

TEST(StripStream, AnyChunkingGivesThePictureTheFileLayoutDefines) {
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
    const auto g = tst::describeTileset(c.file.data(), c.file.size());
    ASSERT_TRUE(g.has_value()) << c.what;
    const std::size_t stride = g->lineBytes() + 8;
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, c.file.size()}) {
      const std::vector<uint8_t> picture = streamPicture(c.file, chunk, stride);
      ASSERT_EQ(picture.size(), stride * g->height) << c.what;
      for (int y = 0; y < g->height; ++y) {
        for (int x = 0; x < g->width; ++x) {
          const uint8_t* p = &picture[stride * y + 4 * x];
          ASSERT_EQ((fixture::Pixel{p[0], p[1], p[2], p[3]}),
                    fixture::expectedPixel(c.file, g->width, g->tileSize, x, y))
              << c.what << ", chunks of " << chunk << ", pixel " << x << "," << y;
        }
        // The gap between lines belongs to the caller.
        for (std::size_t k = g->lineBytes(); k < stride; ++k)
          ASSERT_EQ(picture[stride * y + k], 0xEE) << c.what;
      }
    }
  }
}

TEST(StripStream, ReadingStraightIntoTheStripCountsOnlyWhatFits) {
  const fixture::Bytes file = fixture::tileset(2, 2);
  const auto g = tst::describeTileset(file.data(), file.size());
  ASSERT_TRUE(g.has_value());
  tst::StripStream stream(*g);
  ASSERT_EQ(stream.roomLeft(), static_cast<std::size_t>(g->stripBytes));
  std::memcpy(stream.room(), file.data() + 6, 100);
  stream.advance(100);
  EXPECT_EQ(stream.roomLeft(), static_cast<std::size_t>(g->stripBytes) - 100);
  stream.advance(1u << 20);  // more than there is room for
  EXPECT_TRUE(stream.stripGathered());
  std::vector<uint8_t> lines(g->lineBytes() * g->tileSize);
  stream.decodeInto(lines.data(), g->lineBytes());
  EXPECT_TRUE(stream.finished());
  EXPECT_EQ(stream.nextLine(), g->height);
  EXPECT_EQ(stream.roomLeft(), 0u);
  EXPECT_EQ(stream.take(file.data(), file.size()), 0u);
}

}  // namespace
