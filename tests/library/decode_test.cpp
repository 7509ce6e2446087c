// The C library's decoder as a program meets it: the header's geometry and
// the picture, whole or line by line, from a buffer or from a read function
// that hands over any number of bytes, in RGBA and BGRA, at any stride,
// equal to the plug-in's lines on the fixture table and to the golden pairs;
// then what is no tileset, the streams that fail, and the calls made wrongly,
// each with its code and its reason.
#include <brackenfold/tileset.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "golden_files.h"
#include "library_calls.h"
#include "loaded_plugin.h"
#include "tileset_files.h"

namespace {

using fixture::Bytes;
using library::Decoder;
using library::Stream;

int16_t headerField(const Bytes& file, std::size_t at) {
  return static_cast<int16_t>(file[at] | file[at + 1] << 8);
}

// How a test hands the decoder its input: the buffer, or a read function
// handing over at most `chunk` bytes a call.
struct Source {
  const char* name;
  std::size_t chunk;  // 0: the buffer
};
const Source kSources[] = {
    {"the buffer", 0},
    {"a stream read whole", SIZE_MAX},
    {"a stream read a byte at a time", 1},
    {"a stream read 4097 bytes at a time", 4097},
};
const int kFormats[] = {BFT_RGBA8, BFT_BGRA8};

int attach(bft_decoder* decoder, const Bytes& file, const Source& source, Stream& stream) {
  if (source.chunk == 0) return bft_set_buffer(decoder, file.data(), file.size());
  stream.bytes = &file;
  stream.chunk = source.chunk;
  return stream.attach(decoder);
}

// The lines bft_decode_rows hands over, and whether they came in order.
struct Rows {
  int32_t next = 0;
  bool inOrder = true;
  std::size_t size = 0;
  std::vector<uint8_t> pixels;

  static int take(void* user, int32_t y, const void* row, std::size_t size) {
    Rows& rows = *static_cast<Rows*>(user);
    if (y != rows.next++ || (rows.size != 0 && size != rows.size)) rows.inOrder = false;
    rows.size = size;
    const uint8_t* bytes = static_cast<const uint8_t*>(row);
    rows.pixels.insert(rows.pixels.end(), bytes, bytes + size);
    return 0;
  }
};

class LibraryPictures : public testing::TestWithParam<fixture::NamedTileset> {
 protected:
  // The plug-in's lines for the fixture: the picture every decode must give.
  fixture::PluginPicture pluginLines() {
    return fixture::pluginPicture(dir_.write(GetParam().name + ".tst", GetParam().bytes));
  }
  fixture::ScratchDir dir_;
};

TEST_P(LibraryPictures, InfoIsTheHeaderAndThePicturesGeometry) {
  const Bytes& file = GetParam().bytes;
  const fixture::PluginPicture expected = pluginLines();
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    const Decoder decoder;
    Stream stream;
    ASSERT_EQ(attach(decoder, file, source, stream), BFT_OK);
    bft_info info;
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(bft_get_info(decoder, &info), BFT_OK) << decoder.message();
    EXPECT_EQ(info.width, expected.width);
    EXPECT_EQ(info.height, expected.height);
    EXPECT_EQ(info.tile_type, GetParam().tileType);
    EXPECT_EQ(info.tile_size, fixture::tileSizeOf(GetParam().tileType));
    EXPECT_EQ(info.tile_count, headerField(file, 2));
    for (int32_t reserved : info.reserved) EXPECT_EQ(reserved, 0);
    if (source.chunk != 0) {
      EXPECT_EQ(stream.at, 6u) << "reading the header read more";
    }
  }
}

TEST_P(LibraryPictures, WholePictureEqualsThePluginsLinesFromEverySourceInBothOrders) {
  const fixture::PluginPicture expected = pluginLines();
  const std::size_t line = 4 * static_cast<std::size_t>(expected.width);
  const std::size_t stride = line + 12;  // room between the lines, which stays as it was
  for (const Source& source : kSources) {
    for (int format : kFormats) {
      SCOPED_TRACE(std::string(source.name) + (format == BFT_RGBA8 ? ", RGBA" : ", BGRA"));
      const std::vector<uint8_t> want =
          format == BFT_RGBA8 ? expected.rgba : library::swapRedBlue(expected.rgba);
      const Decoder decoder;
      Stream stream;
      ASSERT_EQ(attach(decoder, GetParam().bytes, source, stream), BFT_OK);
      std::vector<uint8_t> out(stride * (static_cast<std::size_t>(expected.height) - 1) + line,
                               0xA5);
      ASSERT_EQ(bft_decode_image(decoder, out.data(), out.size(), stride, format), BFT_OK)
          << decoder.message();
      for (int32_t y = 0; y < expected.height; ++y) {
        const uint8_t* got = out.data() + static_cast<std::size_t>(y) * stride;
        ASSERT_EQ(std::memcmp(got, want.data() + y * line, line), 0) << "line " << y;
        if (y + 1 < expected.height) {
          ASSERT_EQ(std::vector<uint8_t>(got + line, got + stride), std::vector<uint8_t>(12, 0xA5))
              << "the bytes after line " << y << " were written";
        }
      }
    }
  }
  // A stride of 0 is the width's four bytes a pixel.
  std::vector<uint8_t> packed(line * static_cast<std::size_t>(expected.height));
  const Decoder decoder;
  bft_set_buffer(decoder, GetParam().bytes.data(), GetParam().bytes.size());
  ASSERT_EQ(bft_decode_image(decoder, packed.data(), packed.size(), 0, BFT_RGBA8), BFT_OK);
  EXPECT_TRUE(packed == expected.rgba);
}

TEST_P(LibraryPictures, RowsComeFromTheTopEqualToThePluginsLines) {
  const fixture::PluginPicture expected = pluginLines();
  for (const Source& source : {kSources[0], kSources[3]}) {
    for (int format : kFormats) {
      SCOPED_TRACE(std::string(source.name) + (format == BFT_RGBA8 ? ", RGBA" : ", BGRA"));
      const Decoder decoder;
      Stream stream;
      ASSERT_EQ(attach(decoder, GetParam().bytes, source, stream), BFT_OK);
      Rows rows;
      ASSERT_EQ(bft_decode_rows(decoder, Rows::take, &rows, format), BFT_OK) << decoder.message();
      EXPECT_TRUE(rows.inOrder);
      EXPECT_EQ(rows.next, expected.height);
      EXPECT_EQ(rows.size, 4 * static_cast<std::size_t>(expected.width));
      EXPECT_TRUE(rows.pixels ==
                  (format == BFT_RGBA8 ? expected.rgba : library::swapRedBlue(expected.rgba)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LibraryPictures, testing::ValuesIn(fixture::pictureTable()),
                         [](const auto& info) { return info.param.name; });

class LibraryGolden : public testing::TestWithParam<fixture::GoldenPair> {};

TEST_P(LibraryGolden, ThePictureIsTheGoldenOne) {
  const fixture::GoldenPair& golden = GetParam();
  ASSERT_FALSE(golden.picture.rgba.empty()) << "unreadable PNG beside " << golden.tileset;
  const library::Picture picture = library::decodeBuffer(fixture::readFile(golden.tileset));
  ASSERT_EQ(picture.error, BFT_OK);
  EXPECT_EQ(static_cast<uint32_t>(picture.info.width), golden.picture.width);
  EXPECT_EQ(static_cast<uint32_t>(picture.info.height), golden.picture.height);
  EXPECT_TRUE(picture.pixels == golden.picture.rgba);
  const library::Picture bgra = library::decodeBuffer(fixture::readFile(golden.tileset), BFT_BGRA8);
  EXPECT_TRUE(bgra.pixels == library::swapRedBlue(golden.picture.rgba));
}

INSTANTIATE_TEST_SUITE_P(Golden, LibraryGolden, testing::ValuesIn(fixture::goldenPairs()),
                         fixture::NameGoldenTest());

// What is no tileset: the code for its reason, and the reason in words.
class LibraryRefuses : public testing::TestWithParam<fixture::MalformedTileset> {
 protected:
  int expectedCode() const {
    const std::string& reason = GetParam().reason;
    if (reason.find("bytes") != std::string::npos) return BFT_ETOOSHORT;
    if (reason.find("version") != std::string::npos) return BFT_EBADVERSION;
    if (reason.find("tile type") != std::string::npos) return BFT_EBADTILETYPE;
    return BFT_EBADTILECOUNT;
  }
};

TEST_P(LibraryRefuses, EveryCallWithTheCodeForItsReason) {
  for (const Source& source : {kSources[0], kSources[2]}) {
    SCOPED_TRACE(source.name);
    const Decoder decoder;
    Stream stream;
    ASSERT_EQ(attach(decoder, GetParam().bytes, source, stream), BFT_OK);
    bft_info info{};
    EXPECT_EQ(bft_get_info(decoder, &info), expectedCode());
    EXPECT_EQ(decoder.message().rfind("not a Brackenfold tileset: ", 0), 0u) << decoder.message();
    EXPECT_NE(decoder.message().find(GetParam().reason), std::string::npos) << decoder.message();
    std::vector<uint8_t> out(1 << 20);
    EXPECT_EQ(bft_decode_image(decoder, out.data(), out.size(), 0, BFT_RGBA8), expectedCode());
    Rows rows;
    EXPECT_EQ(bft_decode_rows(decoder, Rows::take, &rows, BFT_BGRA8), expectedCode());
    EXPECT_EQ(rows.next, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Malformed, LibraryRefuses, testing::ValuesIn(fixture::malformedTable()),
                         [](const auto& info) { return info.param.name; });

// A read function that fails, or says what no read could: each is a read
// failure, the lines before it delivered.
struct FailingStream {
  const char* name;
  std::size_t failAt;  // bytes read before it fails
  long failWith;
  bool inHeader;
  const char* reason;
};

void PrintTo(const FailingStream& stream, std::ostream* out) {
  *out << stream.name;
}

class LibraryStreamFailures : public testing::TestWithParam<FailingStream> {
 protected:
  fixture::ScratchDir scratch_;
};

TEST_P(LibraryStreamFailures, AreReadFailuresWithTheReason) {
  const Bytes file = fixture::tileset(19, 1);  // three strips of 27,648 bytes
  const fixture::PluginPicture expected = fixture::pluginPicture(scratch_.write("t.tst", file));
  const std::string reason = std::string("cannot be read: ") + GetParam().reason;
  {
    const Decoder decoder;
    Stream stream{&file, 100, GetParam().failAt, GetParam().failWith};
    stream.attach(decoder);
    bft_info info;
    const int header = bft_get_info(decoder, &info);
    if (GetParam().inHeader) {
      EXPECT_EQ(header, BFT_EREAD);
      EXPECT_EQ(decoder.message(), reason);
    } else {
      ASSERT_EQ(header, BFT_OK);
      std::vector<uint8_t> out(expected.rgba.size());
      EXPECT_EQ(bft_decode_image(decoder, out.data(), out.size(), 0, BFT_RGBA8), BFT_EREAD);
      EXPECT_EQ(decoder.message(), reason);
    }
  }
  const Decoder decoder;
  Stream stream{&file, 4096, GetParam().failAt, GetParam().failWith};
  stream.attach(decoder);
  Rows rows;
  EXPECT_EQ(bft_decode_rows(decoder, Rows::take, &rows, BFT_RGBA8), BFT_EREAD);
  EXPECT_EQ(decoder.message(), reason);
  // Every strip read whole before the failure was handed over, and no more.
  const std::size_t stripBytes = 288 * 32 * 3;
  const std::size_t whole = GetParam().inHeader ? 0 : (GetParam().failAt - 6) / stripBytes;
  EXPECT_EQ(rows.next, static_cast<int32_t>(whole * 32));
  EXPECT_TRUE(std::equal(rows.pixels.begin(), rows.pixels.end(), expected.rgba.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LibraryStreamFailures,
    testing::Values(FailingStream{"FailsAtOnce", 0, -1, true, "the read function failed"},
                    FailingStream{"FailsInsideTheHeader", 3, -1, true, "the read function failed"},
                    FailingStream{"FailsInsideTheFirstStrip", 1000, -1, false,
                                  "the read function failed"},
                    FailingStream{"FailsInsideTheLastStrip", 6 + 2 * 27648 + 5, -1, false,
                                  "the read function failed"},
                    FailingStream{"ReturnsMinusSeven", 2, -7, true,
                                  "the read function returned -7 when asked for 4 bytes"},
                    FailingStream{"ClaimsMoreThanItWasAskedFor", 6 + 27648, 1L << 20, false,
                                  "the read function returned 1048576 when asked for 27648 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryStreams, NothingPastThePictureIsRead) {
  const Bytes file = fixture::tileset(1, 1, 5);  // one tile counted, four more stored
  const Decoder decoder;
  Stream stream{&file};
  stream.attach(decoder);
  ASSERT_EQ(library::decodeWhole(decoder, BFT_RGBA8).error, BFT_OK);
  EXPECT_EQ(stream.at, 6u + 32 * 32 * 3);
}

long throwingRead(void*, void*, std::size_t) {
  throw std::runtime_error("a C++ caller's read function threw");
}

TEST(LibraryStreams, AReadFunctionThatThrowsFailsTheRead) {
  const Decoder decoder;
  ASSERT_EQ(bft_set_stream(decoder, throwingRead, nullptr), BFT_OK);
  bft_info info;
  EXPECT_EQ(bft_get_info(decoder, &info), BFT_EREAD);
  EXPECT_EQ(decoder.message(), "cannot be read: the read function threw an exception");
}

TEST(LibraryInputs, ABufferDecodesAgainAndAgainAStreamOnce) {
  const Bytes file = fixture::tileset(23, 2);
  const library::Picture once = library::decodeBuffer(file);
  ASSERT_EQ(once.error, BFT_OK);
  {
    const Decoder decoder;
    bft_set_buffer(decoder, file.data(), file.size());
    EXPECT_TRUE(library::decodeWhole(decoder, BFT_RGBA8).pixels == once.pixels);
    EXPECT_TRUE(library::decodeWhole(decoder, BFT_BGRA8).pixels ==
                library::swapRedBlue(once.pixels));
    Rows rows;
    EXPECT_EQ(bft_decode_rows(decoder, Rows::take, &rows, BFT_RGBA8), BFT_OK);
    EXPECT_TRUE(rows.pixels == once.pixels);
  }
  const Decoder decoder;
  Stream stream{&file};
  stream.attach(decoder);
  ASSERT_TRUE(library::decodeWhole(decoder, BFT_BGRA8).pixels == library::swapRedBlue(once.pixels));
  std::vector<uint8_t> again(once.pixels.size());
  EXPECT_EQ(bft_decode_image(decoder, again.data(), again.size(), 0, BFT_RGBA8), BFT_EINVAL);
  EXPECT_NE(decoder.message().find("the stream is decoded already"), std::string::npos);
  bft_info info;
  EXPECT_EQ(bft_get_info(decoder, &info), BFT_OK) << "the geometry stays known";
  EXPECT_EQ(info.tile_count, 23);
  // A new input starts afresh.
  Stream next{&file};
  next.attach(decoder);
  EXPECT_TRUE(library::decodeWhole(decoder, BFT_RGBA8).pixels == once.pixels);
}

TEST(LibraryInputs, ANewInputForgetsTheOldOne) {
  const Bytes good = fixture::tileset(3, 1);
  const Bytes bad = fixture::header(19, 3, 1);
  const Decoder decoder;
  bft_set_buffer(decoder, bad.data(), bad.size());
  bft_info info;
  EXPECT_EQ(bft_get_info(decoder, &info), BFT_EBADVERSION);
  bft_set_buffer(decoder, good.data(), good.size());
  ASSERT_EQ(bft_get_info(decoder, &info), BFT_OK);
  EXPECT_EQ(info.width, 96);
  Stream stream{&bad};
  stream.attach(decoder);
  EXPECT_EQ(bft_get_info(decoder, &info), BFT_EBADVERSION);
}

TEST(LibraryInputs, AStreamRefusedATooSmallBufferDecodesIntoALargerOne) {
  const Bytes file = fixture::tileset(12, 1);
  const fixture::PluginPicture expected =
      fixture::pluginPicture(fixture::ScratchDir().write("t.tst", file));
  const Decoder decoder;
  Stream stream{&file, 512};
  stream.attach(decoder);
  std::vector<uint8_t> out(expected.rgba.size());
  EXPECT_EQ(bft_decode_image(decoder, out.data(), out.size() - 1, 0, BFT_RGBA8), BFT_ETOOSMALL);
  EXPECT_EQ(stream.at, 6u) << "the header alone is read before the buffer is measured";
  ASSERT_EQ(bft_decode_image(decoder, out.data(), out.size(), 0, BFT_RGBA8), BFT_OK);
  EXPECT_TRUE(out == expected.rgba);
}

// Each call made wrongly, on a decoder given a good tileset (288 x 64).
struct WrongCall {
  const char* name;
  std::function<int(bft_decoder*)> call;
  int code;
  const char* reason;  // words the decoder's message holds
};

int noRow(void*, int32_t, const void*, std::size_t) {
  return 0;
}

const Bytes& tenTiles() {
  static const Bytes file = fixture::tileset(10, 1);
  return file;
}
std::vector<uint8_t>& outBuffer() {
  static std::vector<uint8_t> out(1 << 20);
  return out;
}
constexpr std::size_t kLine = 288 * 4;

void PrintTo(const WrongCall& call, std::ostream* out) {
  *out << call.name;
}

class LibraryWrongCalls : public testing::TestWithParam<WrongCall> {};

TEST_P(LibraryWrongCalls, AreErrorCodesWithTheReason) {
  const Decoder decoder;
  ASSERT_EQ(bft_set_buffer(decoder, tenTiles().data(), tenTiles().size()), BFT_OK);
  EXPECT_EQ(decoder.message(), "");
  EXPECT_EQ(GetParam().call(decoder), GetParam().code);
  EXPECT_NE(decoder.message().find(GetParam().reason), std::string::npos) << decoder.message();
}

INSTANTIATE_TEST_SUITE_P(
    Calls, LibraryWrongCalls,
    testing::Values(
        WrongCall{"NullBufferWithBytes",
                  [](bft_decoder* d) { return bft_set_buffer(d, nullptr, 5); }, BFT_EINVAL,
                  "the buffer is a null pointer, said to hold 5 bytes"},
        WrongCall{"NullReadFunction",
                  [](bft_decoder* d) { return bft_set_stream(d, nullptr, nullptr); }, BFT_EINVAL,
                  "the read function is a null pointer"},
        WrongCall{"NullInfo", [](bft_decoder* d) { return bft_get_info(d, nullptr); }, BFT_EINVAL,
                  "the info is a null pointer"},
        WrongCall{
            "NullOutput",
            [](bft_decoder* d) { return bft_decode_image(d, nullptr, 1 << 20, 0, BFT_RGBA8); },
            BFT_EINVAL, "the output buffer is a null pointer"},
        WrongCall{"NullRowFunction",
                  [](bft_decoder* d) { return bft_decode_rows(d, nullptr, nullptr, BFT_RGBA8); },
                  BFT_EINVAL, "the row function is a null pointer"},
        WrongCall{"FormatZero",
                  [](bft_decoder* d) {
                    return bft_decode_image(d, outBuffer().data(), outBuffer().size(), 0, 0);
                  },
                  BFT_EINVAL, "the pixel format is 0, neither BFT_RGBA8 (1) nor BFT_BGRA8 (2)"},
        WrongCall{"FormatThreeForRows",
                  [](bft_decoder* d) { return bft_decode_rows(d, noRow, nullptr, 3); }, BFT_EINVAL,
                  "the pixel format is 3"},
        WrongCall{"BufferOneByteShort",
                  [](bft_decoder* d) {
                    return bft_decode_image(d, outBuffer().data(), 64 * kLine - 1, 0, BFT_RGBA8);
                  },
                  BFT_ETOOSMALL,
                  "the output buffer holds 73727 bytes, too few for a 288 x 64 picture 1152 "
                  "bytes a line"},
        WrongCall{"BufferShortOfOneStride",
                  [](bft_decoder* d) {
                    return bft_decode_image(d, outBuffer().data(), 64 * (kLine + 8) - 9, kLine + 8,
                                            BFT_BGRA8);
                  },
                  BFT_ETOOSMALL, "too few for a 288 x 64 picture 1160 bytes a line"},
        WrongCall{"StrideShorterThanALine",
                  [](bft_decoder* d) {
                    return bft_decode_image(d, outBuffer().data(), outBuffer().size(), kLine - 1,
                                            BFT_RGBA8);
                  },
                  BFT_ETOOSMALL, "the stride is 1151 bytes, fewer than the 1152 of a line"},
        WrongCall{"StrideNoBufferCouldHold",
                  [](bft_decoder* d) {
                    return bft_decode_image(d, outBuffer().data(), outBuffer().size(), SIZE_MAX / 2,
                                            BFT_RGBA8);
                  },
                  BFT_ETOOSMALL, "too few for a 288 x 64 picture"},
        WrongCall{"EmptyBuffer",
                  [](bft_decoder* d) {
                    bft_info info;
                    bft_set_buffer(d, nullptr, 0);
                    return bft_get_info(d, &info);
                  },
                  BFT_ETOOSHORT, "the file holds 0 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryCalls, WithoutADecoderOrAnInputAreErrorCodes) {
  bft_info info;
  std::vector<uint8_t>& out = outBuffer();
  EXPECT_EQ(bft_set_buffer(nullptr, out.data(), out.size()), BFT_EINVAL);
  EXPECT_EQ(bft_set_stream(nullptr, Stream::read, nullptr), BFT_EINVAL);
  EXPECT_EQ(bft_get_info(nullptr, &info), BFT_EINVAL);
  EXPECT_EQ(bft_decode_image(nullptr, out.data(), out.size(), 0, BFT_RGBA8), BFT_EINVAL);
  EXPECT_EQ(bft_decode_rows(nullptr, noRow, nullptr, BFT_RGBA8), BFT_EINVAL);
  EXPECT_STREQ(bft_decoder_message(nullptr), "the decoder is a null pointer");
  bft_decoder_free(nullptr);

  const Decoder decoder;
  const char* const noInput =
      "the decoder has no input: give it one with bft_set_buffer or bft_set_stream";
  EXPECT_EQ(bft_get_info(decoder, &info), BFT_EINVAL);
  EXPECT_EQ(decoder.message(), noInput);
  EXPECT_EQ(bft_decode_image(decoder, out.data(), out.size(), 0, BFT_RGBA8), BFT_EINVAL);
  EXPECT_EQ(bft_decode_rows(decoder, noRow, nullptr, BFT_RGBA8), BFT_EINVAL);
  EXPECT_EQ(decoder.message(), noInput);
}

TEST(LibraryCalls, ExactlyTheBytesThePictureTakesAreEnough) {
  const Decoder decoder;
  bft_set_buffer(decoder, tenTiles().data(), tenTiles().size());
  const std::size_t stride = kLine + 8;
  std::vector<uint8_t> out(63 * stride + kLine);
  EXPECT_EQ(bft_decode_image(decoder, out.data(), out.size(), stride, BFT_RGBA8), BFT_OK)
      << decoder.message();
}

// A row function that stops at line `at`, returning `value` there.
struct Stopper {
  int32_t at;
  int value;
  int32_t seen = 0;
  static int take(void* user, int32_t y, const void*, std::size_t) {
    Stopper& s = *static_cast<Stopper*>(user);
    ++s.seen;
    return y == s.at ? s.value : 0;
  }
};

TEST(LibraryRows, ANonzeroReturnStopsTheDecodingWithItsOwnCode) {
  const Bytes file = fixture::tileset(30, 1);  // four strips
  for (int value : {1, -1, 42}) {
    SCOPED_TRACE(value);
    const Decoder decoder;
    Stream stream{&file, 4096};
    stream.attach(decoder);
    Stopper stopper{37, value};
    EXPECT_EQ(bft_decode_rows(decoder, Stopper::take, &stopper, BFT_RGBA8), BFT_ESTOPPED);
    EXPECT_EQ(stopper.seen, 38) << "lines were handed over after the stop";
    EXPECT_EQ(decoder.message(), "the row function returned " + std::to_string(value) +
                                     " at line 37, which stops the decoding");
    EXPECT_LE(stream.at, 6u + 2 * 27648) << "strips past the stop were read";
  }
}

int throwingRow(void*, int32_t y, const void*, std::size_t) {
  if (y == 5) throw std::runtime_error("a C++ caller's row function threw");
  return 0;
}

TEST(LibraryRows, AnExceptionFromTheRowFunctionStopsTheDecodingToo) {
  const Decoder decoder;
  bft_set_buffer(decoder, tenTiles().data(), tenTiles().size());
  EXPECT_EQ(bft_decode_rows(decoder, throwingRow, nullptr, BFT_BGRA8), BFT_ESTOPPED);
  EXPECT_EQ(decoder.message(),
            "the row function threw an exception at line 5, which stops the decoding");
}

TEST(LibraryThreads, DecodersOnManyThreadsAtOnceEachGiveThePicture) {
  const Bytes file = fixture::tileset(100, 2);
  const library::Picture expected = library::decodeBuffer(file);
  std::vector<std::thread> threads;
  std::vector<int> same(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const library::Picture p = library::decodeBuffer(file, t % 2 ? BFT_BGRA8 : BFT_RGBA8);
        same[t] += p.pixels == (t % 2 ? library::swapRedBlue(expected.pixels) : expected.pixels);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(same, std::vector<int>(4, 20));
}

TEST(LibraryVersion, IsTheProjectsVersion) {
  EXPECT_STREQ(bft_version(), BRACKENFOLD_VERSION);
}

}  // namespace
