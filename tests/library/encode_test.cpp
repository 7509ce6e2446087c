// The C library's encoder as a program meets it: a complete file decoded
// and encoded comes back byte for byte, any picture the decoder gives comes
// back pixel for pixel, whatever the stride; what cannot be a tileset is
// refused with its code and its reason, and nothing is handed back. Then
// every code's words and stable name.
#include <brackenfold/tileset.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "library_calls.h"
#include "tileset_files.h"

namespace {

using fixture::Bytes;

// A file the encoder made, freed with bft_free when it goes.
struct Encoded {
  int error = -1;
  void* file = nullptr;
  std::size_t size = 0;
  std::string reason;
  ~Encoded() { bft_free(file); }
  Bytes bytes() const {
    const uint8_t* b = static_cast<const uint8_t*>(file);
    return Bytes(b, b + size);
  }
};

void encode(const library::Picture& p, const bft_encode_options* options, Encoded& out,
            std::size_t stride = 0) {
  char reason[512];
  out.error = bft_encode_with_reason(p.pixels.data(), p.info.width, p.info.height, stride, options,
                                     &out.file, &out.size, reason, sizeof reason);
  out.reason = reason;
}

bft_encode_options typeAndCount(int32_t type, int32_t count) {
  bft_encode_options options{};
  options.tile_type = type;
  options.tile_count = count;
  return options;
}

TEST(LibraryEncode, CompleteFilesComeBackByteForByte) {
  for (int16_t type = 1; type <= 6; ++type) {
    for (int16_t count : {1, 9, 10, 19, 100}) {
      SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(count) + " tiles");
      const Bytes file = fixture::tileset(count, type, -1, count % 5);
      const library::Picture picture = library::decodeBuffer(file);
      ASSERT_EQ(picture.error, BFT_OK);
      const bft_encode_options options = typeAndCount(type, count);
      Encoded encoded;
      encode(picture, &options, encoded);
      ASSERT_EQ(encoded.error, BFT_OK) << encoded.reason;
      EXPECT_EQ(encoded.reason, "");
      EXPECT_TRUE(encoded.bytes() == file);
      if (type == 1) {  // nothing given: the size chooses the type, the last tile the count
        Encoded chosen;
        encode(picture, nullptr, chosen);
        EXPECT_TRUE(chosen.bytes() == file) << chosen.reason;
      }
    }
  }
}

class LibraryEncodePictures : public testing::TestWithParam<fixture::NamedTileset> {};

TEST_P(LibraryEncodePictures, ComeBackPixelForPixelAtAnyStride) {
  const library::Picture picture = library::decodeBuffer(GetParam().bytes);
  ASSERT_EQ(picture.error, BFT_OK);
  const bft_encode_options options = typeAndCount(picture.info.tile_type, picture.info.tile_count);
  Encoded encoded;
  encode(picture, &options, encoded);
  ASSERT_EQ(encoded.error, BFT_OK) << encoded.reason;
  const library::Picture again = library::decodeBuffer(encoded.bytes());
  EXPECT_EQ(again.info.tile_type, picture.info.tile_type);
  EXPECT_EQ(again.info.tile_count, picture.info.tile_count);
  EXPECT_TRUE(again.pixels == picture.pixels);

  // The same picture with room between its lines makes the same file.
  const std::size_t line = 4 * static_cast<std::size_t>(picture.info.width), stride = line + 20;
  library::Picture spaced = picture;
  spaced.pixels.assign(stride * static_cast<std::size_t>(picture.info.height), 0x77);
  for (int32_t y = 0; y < picture.info.height; ++y) {
    std::memcpy(&spaced.pixels[y * stride], &picture.pixels[y * line], line);
  }
  Encoded fromSpaced;
  encode(spaced, &options, fromSpaced, stride);
  EXPECT_TRUE(fromSpaced.bytes() == encoded.bytes()) << fromSpaced.reason;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LibraryEncodePictures,
                         testing::ValuesIn(fixture::pictureTable()),
                         [](const auto& info) { return info.param.name; });

TEST(LibraryEncode, AnAlphaCutoffTakesPartialAlphaAsOpaqueOrTransparent) {
  library::Picture picture = library::decodeBuffer(fixture::tileset(9, 1));
  uint8_t* opaque = &picture.pixels[4 * (3 * 288 + 2)];
  uint8_t* clear = &picture.pixels[4 * (10 * 288 + 40)];
  opaque[3] = 200;
  clear[3] = 100;
  bft_encode_options options{};
  Encoded strict;
  encode(picture, &options, strict);
  EXPECT_EQ(strict.error, BFT_EPARTIALALPHA);
  options.alpha_cutoff = 128;
  Encoded cut;
  encode(picture, &options, cut);
  ASSERT_EQ(cut.error, BFT_OK) << cut.reason;
  const library::Picture again = library::decodeBuffer(cut.bytes());
  EXPECT_EQ(again.pixels[4 * (3 * 288 + 2) + 3], 255);
  EXPECT_EQ(again.pixels[4 * (10 * 288 + 40) + 3], 0);
}

// A call the encoder refuses: what is changed of a good picture (ten
// 32-pixel tiles, 288 x 64) or of the call, the code, and the reason's words.
struct Call {
  library::Picture picture = library::decodeBuffer(fixture::tileset(10, 1));
  std::size_t stride = 0;
  bft_encode_options options{};
  bool nullPicture = false, nullFile = false, nullSize = false;
};

struct Refusal {
  const char* name;
  std::function<void(Call&)> change;
  int code;
  const char* reason;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class LibraryEncodeRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(LibraryEncodeRefuses, WithTheCodeAndTheReasonAndNoFile) {
  Call call;
  GetParam().change(call);
  void* file = &call;  // not null, so that the call must say there is none
  std::size_t size = 77;
  char reason[512];
  const void* pixels = call.nullPicture ? nullptr : call.picture.pixels.data();
  const int error = bft_encode_with_reason(
      pixels, call.picture.info.width, call.picture.info.height, call.stride, &call.options,
      call.nullFile ? nullptr : &file, call.nullSize ? nullptr : &size, reason, sizeof reason);
  EXPECT_EQ(error, GetParam().code);
  EXPECT_NE(std::string(reason).find(GetParam().reason), std::string::npos) << reason;
  if (!call.nullFile) {
    EXPECT_EQ(file, nullptr);
  }
  if (!call.nullSize) {
    EXPECT_EQ(size, 0u);
  }
  // The same without the reason.
  file = &call;
  EXPECT_EQ(
      bft_encode(pixels, call.picture.info.width, call.picture.info.height, call.stride,
                 &call.options, call.nullFile ? nullptr : &file, call.nullSize ? nullptr : &size),
      GetParam().code);
}

void setPixel(Call& call, int32_t x, int32_t y, std::initializer_list<uint8_t> rgba) {
  std::copy(rgba.begin(), rgba.end(),
            &call.picture.pixels[4 * (static_cast<std::size_t>(y) * call.picture.info.width + x)]);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, LibraryEncodeRefuses,
    testing::Values(Refusal{"PartialAlpha",
                            [](Call& c) {
                              setPixel(c, 3, 4, {9, 9, 9, 128});
                            },
                            BFT_EPARTIALALPHA, "the pixel at (3, 4) has alpha 128"},
                    Refusal{"OpaqueKeyColour",
                            [](Call& c) {
                              setPixel(c, 5, 6, {0, 1, 2, 255});
                            },
                            BFT_EKEYCOLOUR, "the pixel at (5, 6) is opaque in the colour 0, 1, 2"},
                    Refusal{"SizeFitsNoCount",
                            [](Call& c) {
                              c.picture.info.width = 100;
                              c.picture.info.height = 50;
                            },
                            BFT_ESIZE, "a 100 x 50 picture is no tileset"},
                    Refusal{"NoPictureAtAll",
                            [](Call& c) { c.picture.info.width = c.picture.info.height = 0; },
                            BFT_ESIZE, "a 0 x 0 picture is no tileset"},
                    Refusal{"SizeFitsNotTheCount", [](Call& c) { c.options = typeAndCount(1, 5); },
                            BFT_ESIZE, "a 288 x 64 picture is no tileset of 5 tiles"},
                    Refusal{"TileType7", [](Call& c) { c.options = typeAndCount(7, 0); },
                            BFT_EBADTILETYPE, "there is no tile type 7"},
                    Refusal{"TileTypeMinus1", [](Call& c) { c.options = typeAndCount(-1, 10); },
                            BFT_EBADTILETYPE, "there is no tile type -1"},
                    Refusal{"TileCount40000", [](Call& c) { c.options = typeAndCount(1, 40000); },
                            BFT_EBADTILECOUNT, "a tileset holds 1 to 32767 tiles, not 40000"},
                    Refusal{"TileCountMinus3", [](Call& c) { c.options = typeAndCount(0, -3); },
                            BFT_EBADTILECOUNT, "not -3"},
                    Refusal{"CountNeeded",
                            [](Call& c) {
                              // Two rows of 16-pixel tiles: 36 places, of which a tileset
                              // counts at most 18 (nine a row); the last shows a pixel.
                              c.picture.info.height = 32;
                              c.picture.pixels.assign(288 * 4 * 32, 0);
                              setPixel(c, 287, 31, {7, 7, 7, 255});
                              c.options = typeAndCount(2, 0);
                            },
                            BFT_ECOUNTNEEDED,
                            "tile place 35 holds opaque pixels, past the 18 tiles"},
                    Refusal{"AlphaCutoff256", [](Call& c) { c.options.alpha_cutoff = 256; },
                            BFT_EINVAL, "the alpha cutoff is 256, not 0 to 255"},
                    Refusal{"AlphaCutoffMinus1", [](Call& c) { c.options.alpha_cutoff = -1; },
                            BFT_EINVAL, "the alpha cutoff is -1"},
                    Refusal{"ReservedFieldSet", [](Call& c) { c.options.reserved[12] = 1; },
                            BFT_EINVAL, "the options' reserved field 12 is 1, not 0"},
                    Refusal{"StrideShorterThanALine", [](Call& c) { c.stride = 288 * 4 - 4; },
                            BFT_EINVAL, "the stride is 1148 bytes, fewer than the 1152 of a line"},
                    Refusal{"NullPicture", [](Call& c) { c.nullPicture = true; }, BFT_EINVAL,
                            "the picture is a null pointer"},
                    Refusal{"NullFile", [](Call& c) { c.nullFile = true; }, BFT_EINVAL,
                            "the file's pointer or its size's pointer is null"},
                    Refusal{"NullSize", [](Call& c) { c.nullSize = true; }, BFT_EINVAL,
                            "the file's pointer or its size's pointer is null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryEncode, AReasonIsCutToItsBufferAndEnded) {
  library::Picture picture = library::decodeBuffer(fixture::tileset(10, 1));
  picture.pixels[3] = 1;
  void* file = nullptr;
  std::size_t size = 0;
  char reason[12];
  std::memset(reason, 'x', sizeof reason);
  EXPECT_EQ(
      bft_encode_with_reason(picture.pixels.data(), 288, 64, 0, nullptr, &file, &size, reason, 10),
      BFT_EPARTIALALPHA);
  EXPECT_STREQ(reason, "the pixel");
  EXPECT_EQ(reason[10], 'x') << "written past the size given";
  // No room at all: nothing written.
  EXPECT_EQ(bft_encode_with_reason(picture.pixels.data(), 288, 64, 0, nullptr, &file, &size,
                                   reason + 11, 0),
            BFT_EPARTIALALPHA);
  EXPECT_EQ(reason[11], 'x');
  bft_free(nullptr);
}

#if !defined(UNDER_SANITIZER)
// The process's address space now, in bytes.
std::size_t addressSpace() {
  std::size_t pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * 4096;
}

// The largest picture, then no room left for its 100 MB file: the
// encoder's code and reason. Run in a child process, whose limit goes with it.
int encodeWithNoRoomLeft() {
  const int32_t width = 288, height = 3641 * 32;
  std::vector<uint8_t> pixels(4 * static_cast<std::size_t>(width) * height, 255);
  const rlimit limit{addressSpace() + (16 << 20), RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
  const bft_encode_options options = typeAndCount(1, 32767);
  void* file = nullptr;
  std::size_t size = 0;
  char reason[256];
  const int error = bft_encode_with_reason(pixels.data(), width, height, 0, &options, &file, &size,
                                           reason, sizeof reason);
  std::fprintf(stderr, "%s\n", reason);
  return error == BFT_ENOMEM && file == nullptr ? 0 : 1;
}

TEST(LibraryMemoryDeathTest, RunningOutOfMemoryIsAnErrorCode) {
  EXPECT_EXIT(std::_Exit(encodeWithNoRoomLeft()), testing::ExitedWithCode(0),
              "not enough memory for a 288 x 116512 tileset picture");
}
#endif

TEST(LibraryErrors, EveryCodeHasItsWordsAndItsStableName) {
  const char* const names[] = {"OK",
                               "TOO_SHORT",
                               "BAD_VERSION",
                               "BAD_TILE_TYPE",
                               "BAD_TILE_COUNT",
                               "READ_FAILED",
                               "OUT_OF_MEMORY",
                               "OUTPUT_TOO_SMALL",
                               "BAD_ARGUMENT",
                               "STOPPED",
                               "OPAQUE_KEY_COLOUR",
                               "PARTIAL_ALPHA",
                               "SIZE_MISMATCH",
                               "TILE_COUNT_NEEDED"};
  const int codes[] = {
      BFT_OK,         BFT_ETOOSHORT,     BFT_EBADVERSION, BFT_EBADTILETYPE, BFT_EBADTILECOUNT,
      BFT_EREAD,      BFT_ENOMEM,        BFT_ETOOSMALL,   BFT_EINVAL,       BFT_ESTOPPED,
      BFT_EKEYCOLOUR, BFT_EPARTIALALPHA, BFT_ESIZE,       BFT_ECOUNTNEEDED};
  std::set<std::string> words;
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(codes[i], i) << "the codes' numbers never change";
    EXPECT_STREQ(bft_error_name(i), names[i]);
    EXPECT_STRNE(bft_strerror(i), "");
    words.insert(bft_strerror(i));
  }
  EXPECT_EQ(words.size(), 14u) << "two codes share their words";
  EXPECT_STREQ(bft_strerror(BFT_ETOOSMALL), "the output buffer is too small");
  EXPECT_EQ(BFT_RGBA8, 1);
  EXPECT_EQ(BFT_BGRA8, 2);
  for (int unknown : {-1, 14, INT_MAX, INT_MIN}) {
    EXPECT_STREQ(bft_strerror(unknown), "unknown error");
    EXPECT_STREQ(bft_error_name(unknown), "UNKNOWN");
  }
}

}  // namespace
