// The pure core, tested directly: the header and its faults, the strip
// decoder, and the three decoders (pushed, pulled, by offset) against the
// picture the file layout defines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "header_check.h"
#include "label_copy.h"
#include "random_access_decoder.h"
#include "stream_decoder.h"
#include "strip_decoder.h"
#include "tileset_decoder.h"
#include "tileset_files.h"

namespace {

using fixture::Bytes;
using Event = tst::StreamDecoder::Event;
using Code = tst::Status::Code;

TEST(TilesetHeader, ReadsAndWritesSignedLittleEndianFields) {
  const uint8_t bytes[] = {0x14, 0x00, 0xFF, 0x7F, 0xFE, 0xFF};
  const tst::TilesetHeader header = tst::parseHeader(bytes);
  EXPECT_EQ(header.version, 20);
  EXPECT_EQ(header.tileCount, 32767);
  EXPECT_EQ(header.tileType, -2);
  uint8_t written[6] = {};
  tst::writeHeader(header, written);
  EXPECT_TRUE(std::equal(bytes, bytes + 6, written));
}

TEST(TilesetHeader, TileTypesSelectTheirSize) {
  const int32_t expected[] = {0, 32, 16, 32, 16, 32, 16, 0};
  for (int16_t type = 0; type < 8; ++type) EXPECT_EQ(tst::tileSizeForType(type), expected[type]);
  EXPECT_EQ(tst::tileSizeForType(-1), 0);
  EXPECT_EQ(tst::tileSizeForType(256 + 1), 0);
}

TEST(PictureGeometry, StripBytesAndOffsets) {
  const tst::PictureGeometry g = tst::layOut(16, 10);
  EXPECT_EQ(g.width, 288);
  EXPECT_EQ(g.height, 32);
  EXPECT_EQ(g.stripBytes, 288 * 16 * 3);
  EXPECT_EQ(g.stripOffset(0), 6);
  EXPECT_EQ(g.stripOffset(1), 6 + 13824);
  // What an input holds of each strip: all, part, or none.
  EXPECT_EQ(g.stripBytesHeld(0, 6 + 13824 + 5), 13824u);
  EXPECT_EQ(g.stripBytesHeld(1, 6 + 13824 + 5), 5u);
  EXPECT_EQ(g.stripBytesHeld(2, 6 + 13824 + 5), 0u);
  EXPECT_EQ(g.completeFileBytes(), 6 + 10 * 16 * 16 * 3);
  // Far-off strips of the largest picture stay exact in 64 bits.
  const tst::PictureGeometry largest = tst::layOut(32, 32767);
  EXPECT_EQ(largest.height, 116512);
  EXPECT_EQ(largest.stripOffset(3640), 6 + 3640LL * 27648);
  EXPECT_EQ(largest.height, tst::kMaxHeight);
}

// Tiles lie in reading order, nine a row, or eighteen of 16 pixels past nine.
TEST(PictureGeometry, TilePlacesAndWhatAFileHolds) {
  const tst::PictureGeometry small = tst::layOut(16, 20), large = tst::layOut(32, 14);
  EXPECT_EQ(small.places(), 54);  // three strips for the height, eighteen places a strip
  EXPECT_EQ(large.places(), 18);
  struct Case {
    const tst::PictureGeometry& g;
    int32_t index, x, y;
  };
  for (const Case& c : {Case{small, 0, 0, 0}, Case{small, 17, 272, 0}, Case{small, 18, 0, 16},
                        Case{small, 19, 16, 16}, Case{large, 8, 256, 0}, Case{large, 13, 128, 32},
                        Case{tst::layOut(32, 3), 2, 64, 0}}) {
    EXPECT_EQ(c.g.tilePlace(c.index).x, c.x) << c.index;
    EXPECT_EQ(c.g.tilePlace(c.index).y, c.y) << c.index;
  }
  // 14 tiles of 3,072 bytes: cut, complete, and with bytes to spare.
  struct Held {
    int64_t bytes;
    int32_t tiles;
    int64_t extra;
    bool complete;
  };
  for (const Held& h : {Held{0, 0, 0, false}, Held{6, 0, 0, false}, Held{6 + 3071, 0, 0, false},
                        Held{6 + 3072 * 13 + 5, 13, 0, false}, Held{6 + 3072 * 14, 14, 0, true},
                        Held{6 + 3072 * 15 + 1, 14, 3073, true}}) {
    const tst::TilesetContents contents = tst::contentsOf(large, h.bytes);
    EXPECT_EQ(contents.tilesHeld, h.tiles) << h.bytes;
    EXPECT_EQ(contents.extraBytes, h.extra) << h.bytes;
    EXPECT_EQ(contents.complete, h.complete) << h.bytes;
  }
}

TEST(HeaderCheck, NamesTheFaultAndSaysWhichFieldIsWrong) {
  struct Case {
    Bytes bytes;
    Code code;
    const char* sentence;
  };
  const std::string no = "not a Brackenfold tileset: ";
  const Case cases[] = {
      {{}, Code::kTooShort, "the file holds 0 bytes, fewer than the 6 of a tileset header"},
      {{0x14, 0x00, 0x01, 0x00, 0x01},
       Code::kTooShort,
       "the file holds 5 bytes, fewer than the 6 of a tileset header"},
      {fixture::header(19, 1, 1), Code::kBadVersion, "the version field is 19, not 20"},
      {fixture::header(19, 0, 9), Code::kBadVersion, "the version field is 19, not 20"},
      {fixture::header(20, 1, 7), Code::kBadTileType, "the tile type is 7, not 1 to 6"},
      {fixture::header(20, 0, 0), Code::kBadTileType, "the tile type is 0, not 1 to 6"},
      {fixture::header(20, 0, 2), Code::kBadTileCount, "the tile count is 0, not 1 or more"},
      {fixture::header(20, -3, 2), Code::kBadTileCount, "the tile count is -3, not 1 or more"},
  };
  for (const Case& c : cases) {
    tst::TilesetInfo info;
    const tst::Status status = tst::checkHeader(c.bytes.data(), c.bytes.size(), info);
    EXPECT_EQ(status.code(), c.code) << c.sentence;
    EXPECT_TRUE(status.notATileset()) << c.sentence;
    EXPECT_EQ(tst::describe(status), no + c.sentence);
  }
  const Bytes good = fixture::header(20, 19, 2);
  tst::TilesetInfo info;
  ASSERT_TRUE(tst::checkHeader(good.data(), good.size(), info).isOk());
  EXPECT_EQ(info.header.tileType, 2);
  EXPECT_EQ(info.geometry.width, 288);
  EXPECT_EQ(info.geometry.height, 48);
  EXPECT_EQ(info.geometry.strips(), 3);
  EXPECT_EQ(info.geometry.tileCount, 19);
}

TEST(Status, EveryOtherOutcomeInWords) {
  EXPECT_EQ(tst::describe(tst::Status::ok()), "");
  EXPECT_EQ(tst::describe(tst::Status::inputFailed("Input/output error")),
            "cannot be read: Input/output error");
  EXPECT_EQ(tst::describe(tst::Status::inputFailed("")), "cannot be read: read error");
  // A reason is kept without allocating: a long one is cut, never overrun.
  const std::string longReason(500, 'r');
  EXPECT_EQ(tst::describe(tst::Status::inputFailed(longReason.c_str())).size(),
            std::string("cannot be read: ").size() + 119);
  EXPECT_EQ(tst::describe(tst::Status::inputShrank(3078, 6)),
            "the file shrank from 3078 to 6 bytes while it was read");
  EXPECT_EQ(tst::describe(tst::Status::outOfMemory(288, 116512)),
            "not enough memory for a 288 x 116512 tileset picture");
  EXPECT_FALSE(tst::Status::inputShrank(1, 0).notATileset());
}

// Programs branch on these names: each is fixed once published.
TEST(Status, StableCodeNames) {
  using Code = tst::Status::Code;
  const std::pair<Code, const char*> names[] = {
      {Code::kOk, "OK"},
      {Code::kTooShort, "TOO_SHORT"},
      {Code::kBadVersion, "BAD_VERSION"},
      {Code::kBadTileType, "BAD_TILE_TYPE"},
      {Code::kBadTileCount, "BAD_TILE_COUNT"},
      {Code::kInputFailed, "READ_FAILED"},
      {Code::kInputShrank, "READ_FAILED"},
      {Code::kOutOfMemory, "OUT_OF_MEMORY"},
      {Code::kOutputFailed, "WRITE_FAILED"},
      {Code::kNoSuchTileType, "BAD_TILE_TYPE"},
      {Code::kTileCountRange, "BAD_TILE_COUNT"},
      {Code::kSizeFitsNoCount, "SIZE_MISMATCH"},
      {Code::kSizeFitsNotCount, "SIZE_MISMATCH"},
      {Code::kPartialAlpha, "PARTIAL_ALPHA"},
      {Code::kOpaqueKeyColour, "OPAQUE_KEY_COLOUR"},
      {Code::kCountNeeded, "TILE_COUNT_NEEDED"},
      {Code::kTypeNeeded, "TILE_TYPE_NEEDED"},
  };
  for (const auto& [code, name] : names) EXPECT_STREQ(tst::codeName(code), name);
}

TEST(LabelCopy, UsableBuffers) {
  char buffer[4] = {};
  EXPECT_TRUE(zor::labelBufferUsable(buffer, 4));
  EXPECT_TRUE(zor::labelBufferUsable(nullptr, 0));
  EXPECT_FALSE(zor::labelBufferUsable(nullptr, 1));
  EXPECT_FALSE(zor::labelBufferUsable(buffer, -1));
}

// The model's pixel in a host's byte order.
fixture::Pixel modelPixel(const Bytes& file, const tst::PictureGeometry& g, int x, int y,
                          tst::PixelOrder order) {
  fixture::Pixel p = fixture::expectedPixel(file, g.width, g.tileSize, x, y);
  if (order == tst::PixelOrder::kBgra) std::swap(p[0], p[2]);
  return p;
}

// Checks `rows` lines of `width` pixels from (left, top), `stride` bytes
// apart, against the model.
void expectModel(const uint8_t* out, std::size_t stride, const Bytes& file,
                 const tst::PictureGeometry& g, int left, int top, int width, int rows,
                 tst::PixelOrder order, const std::string& what) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = out + stride * y + 4 * x;
      ASSERT_EQ((fixture::Pixel{p[0], p[1], p[2], p[3]}),
                modelPixel(file, g, left + x, top + y, order))
          << what << ", pixel " << left + x << "," << top + y;
    }
  }
}

TEST(StripDecoder, BothPathsAndBothOrdersGiveTheModelsPixels) {
  std::mt19937 random(12345);
  for (const int32_t tileSize : {32, 16}) {
    for (const int32_t tiles : {1, 3, 9, 18}) {
      if (tileSize == 32 && tiles > 9) continue;
      const tst::PictureGeometry g = tst::layOut(tileSize, tiles);
      // One strip of random pixels, a quarter of them the key and some one
      // byte off it.
      Bytes file = fixture::header(20, static_cast<int16_t>(tiles), tileSize == 32 ? 1 : 2);
      for (int64_t p = 0; p < g.stripBytes; p += 3) {
        const uint32_t r = random();
        const bool key = r % 4 == 0, nearKey = r % 4 == 1;
        file.push_back(key || nearKey ? 0 : static_cast<uint8_t>(r >> 8));
        file.push_back(key || nearKey ? 1 : static_cast<uint8_t>(r >> 16));
        file.push_back(key ? 2 : nearKey ? 3 : static_cast<uint8_t>(r >> 24));
      }
      std::vector<uint8_t> strip(file.begin() + 6, file.end());
      strip.resize(strip.size() + tst::kStripPadding, 0xEE);
      for (const tst::DecodePath path : {tst::DecodePath::kPortable, tst::fastestDecodePath()}) {
        for (const tst::PixelOrder order : {tst::PixelOrder::kRgba, tst::PixelOrder::kBgra}) {
          const std::size_t stride = g.lineBytes() + 12;
          std::vector<uint8_t> out(stride * tileSize, 0xAB);
          tst::decodeStrip(path, strip.data(), g.width, tileSize, {out.data(), stride, order});
          expectModel(out.data(), stride, file, g, 0, 0, g.width, tileSize, order,
                      std::to_string(tiles) + " tiles of " + std::to_string(tileSize));
          for (int y = 0; y < tileSize; ++y)
            ASSERT_EQ(out[stride * y + g.lineBytes()], 0xAB) << "wrote into the gap";
        }
      }
    }
  }
}

// The pictures decoders are tried on, with what makes each one hard.
struct Picture {
  const char* what;
  Bytes file;
};
std::vector<Picture> pictures() {
  Bytes cutInPixel = fixture::tileset(10, 1);
  cutInPixel.resize(fixture::pixelOffset(32, 3, 7, 11) + 2);
  Bytes extra = fixture::tileset(10, 1, 18);
  extra.insert(extra.end(), 5000, 7);  // bytes past the picture are never shown
  return {{"one tile", fixture::tileset(1, 1)},        {"ten small tiles", fixture::tileset(10, 2)},
          {"nineteen tiles", fixture::tileset(19, 1)}, {"cut inside a pixel", cutInPixel},
          {"header only", fixture::tileset(12, 2, 0)}, {"more bytes than tiles", extra}};
}

tst::PictureGeometry geometryOf(const Bytes& file) {
  tst::TilesetInfo info;
  EXPECT_TRUE(tst::checkHeader(file.data(), file.size(), info).isOk());
  return info.geometry;
}

// Pushes the file in pieces of `chunk` bytes into a decoder that writes the
// picture `stride` bytes a line, counting its events.
struct Pushed {
  std::vector<uint8_t> picture;
  int headers = 0, strips = 0;
  bool done = false;
};
Pushed pushInPieces(const Bytes& file, std::size_t chunk, std::size_t stride) {
  Pushed result;
  tst::StreamDecoder decoder;
  const auto handle = [&](Event event) {
    if (event == Event::kHeader) {
      ++result.headers;
      result.picture.assign(stride * decoder.geometry().height, 0xEE);
      decoder.setOutput(result.picture.data(), stride);
    }
    if (event == Event::kStrip) {
      EXPECT_EQ(decoder.stripFirstLine(), result.strips * decoder.geometry().tileSize);
      ++result.strips;
    }
    if (event == Event::kDone) result.done = true;
    EXPECT_NE(event, Event::kFailed) << tst::describe(decoder.status());
  };
  for (std::size_t at = 0; at < file.size() && !result.done;) {
    const std::size_t piece = std::min(chunk, file.size() - at);
    std::size_t taken = 0;
    const Event event = decoder.push(file.data() + at, piece, taken);
    at += taken;
    handle(event);
    if (event == Event::kDone) {
      EXPECT_EQ(taken, 0u) << "took bytes past the picture";
    }
  }
  while (!result.done && !decoder.status().notATileset()) {
    const Event event = decoder.finish();
    handle(event);
    if (event == Event::kFailed) break;
  }
  return result;
}

TEST(StreamDecoder, AnyPiecesGiveThePictureTheFileLayoutDefines) {
  for (const Picture& c : pictures()) {
    const tst::PictureGeometry g = geometryOf(c.file);
    const std::size_t stride = g.lineBytes() + 8;
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, c.file.size()}) {
      const std::string what = std::string(c.what) + ", pieces of " + std::to_string(chunk);
      const Pushed pushed = pushInPieces(c.file, chunk, stride);
      EXPECT_EQ(pushed.headers, 1) << what;
      EXPECT_EQ(pushed.strips, g.strips()) << what;
      ASSERT_TRUE(pushed.done) << what;
      expectModel(pushed.picture.data(), stride, c.file, g, 0, 0, g.width, g.height,
                  tst::PixelOrder::kRgba, what);
      for (int y = 0; y < g.height; ++y) {
        for (std::size_t k = g.lineBytes(); k < stride; ++k)
          ASSERT_EQ(pushed.picture[stride * y + k], 0xEE) << "the gap is the caller's: " << what;
      }
    }
  }
}

TEST(StreamDecoder, TheHeaderIsGatheredAcrossPiecesAndCutShortByTheEnd) {
  const Bytes file = fixture::header(19, 4, 1);
  tst::StreamDecoder faulty;
  std::size_t taken = 0;
  for (std::size_t at = 0; at + 1 < file.size(); ++at) {
    EXPECT_EQ(faulty.push(&file[at], 1, taken), Event::kNeedMore);
    EXPECT_EQ(taken, 1u);
  }
  EXPECT_EQ(faulty.push(&file[5], 1, taken), Event::kFailed);
  EXPECT_EQ(faulty.status().code(), Code::kBadVersion);
  EXPECT_EQ(faulty.push(file.data(), file.size(), taken), Event::kFailed);
  EXPECT_EQ(taken, 0u) << "a faulty input takes no more";

  tst::StreamDecoder cut;
  EXPECT_EQ(cut.push(file.data(), 2, taken), Event::kNeedMore);
  EXPECT_EQ(cut.finish(), Event::kFailed);
  EXPECT_EQ(tst::describe(cut.status()),
            "not a Brackenfold tileset: the file holds 2 bytes, fewer than the 6 of a tileset "
            "header");

  // The header is an event of its own: no strip byte is taken with it.
  const Bytes good = fixture::tileset(3, 2);
  tst::StreamDecoder decoder;
  EXPECT_EQ(decoder.push(good.data(), good.size(), taken), Event::kHeader);
  EXPECT_EQ(taken, tst::kHeaderSize);
  EXPECT_EQ(decoder.info().header.tileType, 2);
}

TEST(StreamDecoder, WithoutAnOutputItKeepsOneStripOfLines) {
  const Bytes file = fixture::tileset(10, 2, 12);
  const tst::PictureGeometry g = geometryOf(file);
  tst::StreamDecoder decoder(tst::PixelOrder::kBgra);
  std::size_t at = 0, taken = 0;
  int strips = 0;
  for (Event event = Event::kNeedMore; event != Event::kDone; at += taken) {
    event = at < file.size() ? decoder.push(file.data() + at, file.size() - at, taken)
                             : (taken = 0, decoder.finish());
    ASSERT_NE(event, Event::kFailed);
    if (event != Event::kStrip) continue;
    for (int row = 0; row < g.tileSize; ++row) {
      expectModel(decoder.stripLine(row), 0, file, g, 0, decoder.stripFirstLine() + row, g.width, 1,
                  tst::PixelOrder::kBgra, "own lines");
    }
    ++strips;
  }
  EXPECT_EQ(strips, g.strips());
}

// Hands a file over in pieces whose sizes follow `pieces` round and round,
// then ends, or fails at `failAt` bytes, as a pipe or a socket might.
class PiecewiseSource : public tst::ByteSource {
 public:
  PiecewiseSource(const Bytes& file, std::vector<std::size_t> pieces, std::size_t failAt = SIZE_MAX)
      : file_(file), pieces_(std::move(pieces)), failAt_(failAt) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override {
    if (at_ >= failAt_) return -1;
    std::size_t n = std::min({size, pieces_[turn_++ % pieces_.size()], file_.size() - at_});
    n = std::min(n, failAt_ - at_);
    std::memcpy(into, file_.data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  const char* failure() const override { return "the pipe broke"; }
  std::size_t taken() const { return at_; }

 private:
  const Bytes& file_;
  std::vector<std::size_t> pieces_;
  std::size_t failAt_;
  std::size_t at_ = 0, turn_ = 0;
};

TEST(Decoder, TheWholePictureAndItsRowsFromAnySource) {
  for (const Picture& c : pictures()) {
    const tst::PictureGeometry g = geometryOf(c.file);
    const std::size_t stride = g.lineBytes() + 4;
    std::vector<uint8_t> picture(stride * g.height);
    PiecewiseSource wholeSource(c.file, {1, 5, 333, 7, 4093});
    tst::Decoder whole(wholeSource);
    ASSERT_TRUE(whole.decodeImage(picture.data(), stride).isOk()) << c.what;
    expectModel(picture.data(), stride, c.file, g, 0, 0, g.width, g.height, tst::PixelOrder::kRgba,
                c.what);

    PiecewiseSource rowSource(c.file, {100000});
    tst::Decoder rows(rowSource, tst::PixelOrder::kBgra);
    int32_t expectedY = 0;
    const tst::Status status = rows.decodeRows([&](int32_t y, const uint8_t* line) {
      EXPECT_EQ(y, expectedY++);
      expectModel(line, 0, c.file, g, 0, y, g.width, 1, tst::PixelOrder::kBgra, c.what);
      return true;
    });
    EXPECT_TRUE(status.isOk()) << c.what;
    EXPECT_EQ(expectedY, g.height) << c.what;
  }
}

TEST(Decoder, TheHeaderAloneIsReadFirst) {
  const Bytes file = fixture::tileset(3, 2);
  PiecewiseSource source(file, {1, 100000});
  tst::Decoder decoder(source);
  ASSERT_TRUE(decoder.readHeader().isOk());
  EXPECT_EQ(source.taken(), tst::kHeaderSize);
  EXPECT_EQ(decoder.geometry().width, 48);
  EXPECT_TRUE(decoder.readHeader().isOk()) << "asking again reads nothing more";
  EXPECT_EQ(source.taken(), tst::kHeaderSize);
}

TEST(Decoder, OnlyTheSourceOrTheSinkFailsAPicture) {
  const Bytes file = fixture::tileset(19, 1);
  const tst::PictureGeometry g = geometryOf(file);
  std::vector<uint8_t> picture(g.lineBytes() * g.height);
  for (std::size_t failAt : {std::size_t{3}, std::size_t{6}, std::size_t{5000}}) {
    PiecewiseSource source(file, {4096}, failAt);
    tst::Decoder decoder(source);
    const tst::Status status = decoder.decodeImage(picture.data(), g.lineBytes());
    EXPECT_EQ(tst::describe(status), "cannot be read: the pipe broke") << "at byte " << failAt;
  }
  PiecewiseSource source(file, {4096});
  tst::Decoder decoder(source);
  int rows = 0;
  const tst::Status refused =
      decoder.decodeRows([&rows](int32_t, const uint8_t*) { return ++rows < 40; });
  EXPECT_EQ(refused.code(), Code::kOutputFailed);
  EXPECT_EQ(rows, 40) << "no line is handed on after the sink refuses one";

  const Bytes badHeader = fixture::header(20, 3, 9);
  PiecewiseSource bad(badHeader, {4096});
  EXPECT_EQ(tst::Decoder(bad).decodeImage(picture.data(), g.lineBytes()).code(),
            Code::kBadTileType);
}

// A file read by offset; it can shrink or fail after it was measured.
class FileByOffset : public tst::RandomAccessSource {
 public:
  explicit FileByOffset(const Bytes& file) : file_(file) {}
  std::ptrdiff_t readAt(int64_t offset, uint8_t* into, std::size_t size) override {
    ++reads;
    if (failing) return -1;
    if (offset >= static_cast<int64_t>(file_.size())) return 0;
    // At most 1000 bytes a read, as some streams give.
    const std::size_t n =
        std::min({size, file_.size() - static_cast<std::size_t>(offset), std::size_t{1000}});
    std::memcpy(into, file_.data() + offset, n);
    return static_cast<std::ptrdiff_t>(n);
  }
  const char* failure() const override { return "the disk is gone"; }
  Bytes file_;
  bool failing = false;
  int reads = 0;
};

TEST(RandomAccessDecoder, AnyRectangleInAnyOrder) {
  std::mt19937 random(7);
  for (const Picture& c : pictures()) {
    FileByOffset source(c.file);
    const tst::PictureGeometry g = geometryOf(c.file);
    for (const tst::PixelOrder order : {tst::PixelOrder::kRgba, tst::PixelOrder::kBgra}) {
      tst::RandomAccessDecoder picture(source, static_cast<int64_t>(c.file.size()), order);
      ASSERT_TRUE(picture.readHeader().isOk());
      for (int n = 0; n < 30; ++n) {
        // Whole pictures, whole strips, single lines, and odd rectangles.
        const int left = n % 3 == 0 ? 0 : static_cast<int>(random() % g.width);
        const int width = n % 3 == 0 ? g.width : 1 + static_cast<int>(random() % (g.width - left));
        const int top = n == 0 ? 0 : static_cast<int>(random() % g.height);
        const int rows = n == 0 ? g.height : 1 + static_cast<int>(random() % (g.height - top));
        const std::size_t stride = 4 * static_cast<std::size_t>(width) + 4 * (n % 2);
        std::vector<uint8_t> out(stride * rows);
        ASSERT_TRUE(picture.copyRect(left, top, width, rows, out.data(), stride).isOk());
        expectModel(out.data(), stride, c.file, g, left, top, width, rows, order, c.what);
      }
    }
  }
}

TEST(RandomAccessDecoder, OneStripHeldReadOnceWithTheFewestReads) {
  const Bytes file = fixture::tileset(19, 1);
  FileByOffset source(file);
  tst::RandomAccessDecoder picture(source, static_cast<int64_t>(file.size()));
  ASSERT_TRUE(picture.readHeader().isOk());
  const tst::PictureGeometry& g = picture.geometry();
  std::vector<uint8_t> line(g.lineBytes());
  source.reads = 0;
  for (int y = 0; y < 32; ++y)
    ASSERT_TRUE(picture.copyRect(0, y, g.width, 1, line.data(), 0).isOk());
  // 27,648 bytes in reads of at most 1000: 28 reads for the strip, once.
  EXPECT_EQ(source.reads, 28);
  ASSERT_TRUE(picture.copyRect(0, 32, g.width, 1, line.data(), 0).isOk());
  ASSERT_TRUE(picture.copyRect(0, 0, g.width, 1, line.data(), 0).isOk());
  EXPECT_EQ(source.reads, 28 * 3) << "line 32, then line 0 again";
}

TEST(RandomAccessDecoder, AShrunkOrFailingInputFailsTheRead) {
  const Bytes file = fixture::tileset(19, 1);
  FileByOffset source(file);
  tst::RandomAccessDecoder picture(source, static_cast<int64_t>(file.size()));
  ASSERT_TRUE(picture.readHeader().isOk());
  std::vector<uint8_t> line(picture.geometry().lineBytes());
  source.file_.resize(6 + 40000);
  EXPECT_EQ(tst::describe(picture.copyRect(0, 40, 288, 1, line.data(), 0)),
            "the file shrank from " + std::to_string(file.size()) +
                " to 40006 bytes while it "
                "was read");
  source.failing = true;
  EXPECT_EQ(tst::describe(picture.copyRect(0, 0, 288, 1, line.data(), 0)),
            "cannot be read: the disk is gone");
  tst::RandomAccessDecoder unreadable(source, static_cast<int64_t>(file.size()));
  EXPECT_EQ(unreadable.readHeader().code(), Code::kInputFailed);
}

}  // namespace
