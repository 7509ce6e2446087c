#include "strip_decoder.h"

#include <cstring>

#include "format.h"
#include "simd_path.h"

namespace tst {
namespace {

// Which file byte lands in picture bytes 0, 1 and 2.
struct ByteOrder {
  int first, second, third;
};
ByteOrder byteOrder(PixelOrder order) {
  return order == PixelOrder::kRgba ? ByteOrder{0, 1, 2} : ByteOrder{2, 1, 0};
}

// Key bytes over strip bytes [from, to). Strips begin on a pixel boundary, so
// byte p takes key byte p % 3 and every pixel wholly inside becomes the key.
void fillWithKey(uint8_t* strip, std::size_t from, std::size_t to) {
  for (std::size_t p = from; p < to; ++p) strip[p] = kKeyColour[p % 3];
}

// (The decoders take their output by value: a copy that no store to the
// pixels can alias, so the compiler keeps it in registers.)

// A strip that is all key colour, decoded: `lines` transparent lines.
void fillDecodedWithKey(int32_t width, int32_t lines, StripOutput out) {
  const ByteOrder o = byteOrder(out.order);
  const uint8_t pixel[4] = {kKeyColour[o.first], kKeyColour[o.second], kKeyColour[o.third], 0};
  for (int32_t y = 0; y < lines; ++y) {
    uint8_t* line = out.pixels + static_cast<std::size_t>(y) * out.stride;
    for (int32_t x = 0; x < width; ++x)
      std::memcpy(line + 4 * static_cast<std::size_t>(x), pixel, 4);
  }
}

void decodeStripScalar(const uint8_t* strip, int32_t width, int32_t tileSize, StripOutput out) {
  const ByteOrder o = byteOrder(out.order);
  const std::size_t step = 3 * static_cast<std::size_t>(tileSize);
  for (int32_t row = 0; row < tileSize; ++row) {
    // Column i of the row lies in tile i / tileSize at tile column i %
    // tileSize; with tiles stored column by column that is pixel
    // row + i * tileSize of the strip.
    const uint8_t* src = strip + 3 * static_cast<std::size_t>(row);
    uint8_t* dst = out.pixels + static_cast<std::size_t>(row) * out.stride;
    for (int32_t i = 0; i < width; ++i, src += step, dst += 4) {
      const bool isKey =
          src[0] == kKeyColour[0] && src[1] == kKeyColour[1] && src[2] == kKeyColour[2];
      dst[0] = src[o.first];
      dst[1] = src[o.second];
      dst[2] = src[o.third];
      dst[3] = isKey ? 0 : 255;
    }
  }
}

#if defined(TST_HAVE_SSSE3_PATH)
// Four pixels of three bytes at `src`, widened to 32 bits with a zero fourth
// byte. Loads 16 bytes for the 12 it uses.
TST_SSSE3 inline __m128i fourPixels(const uint8_t* src, __m128i widen) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), widen);
}

// Works on blocks of 4 x 4 pixels: four tile columns of four rows each are
// 12 contiguous bytes apiece in the file. Each is widened to four 32-bit
// pixels (in the output's byte order) with one byte shuffle, the block is
// transposed into four picture rows, and alpha is set with a compare, all
// with no branch.
TST_SSSE3 void decodeStripSsse3(const uint8_t* strip, int32_t width, int32_t tileSize,
                                StripOutput out) {
  const ByteOrder o = byteOrder(out.order);
  const auto at = [](int pixel, int byte) { return static_cast<char>(3 * pixel + byte); };
  const __m128i widen =
      _mm_setr_epi8(at(0, o.first), at(0, o.second), at(0, o.third), -1, at(1, o.first),
                    at(1, o.second), at(1, o.third), -1, at(2, o.first), at(2, o.second),
                    at(2, o.third), -1, at(3, o.first), at(3, o.second), at(3, o.third), -1);
  // The key as it looks once widened.
  const __m128i key =
      _mm_set1_epi32(kKeyColour[o.first] | kKeyColour[o.second] << 8 | kKeyColour[o.third] << 16);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const std::size_t size = static_cast<std::size_t>(tileSize);
  const std::size_t columnBytes = 3 * size;
  const std::size_t columns = static_cast<std::size_t>(width);
  const std::size_t stride = out.stride;
  uint8_t* const picture = out.pixels;

  for (std::size_t x = 0; x < columns; x += 4) {
    // Picture columns x to x + 3 are consecutive columns of one tile, which
    // follow one another in the strip.
    const uint8_t* column = strip + x * columnBytes;
    for (std::size_t y = 0; y < size; y += 4) {
      const uint8_t* src = column + 3 * y;
      const __m128i c0 = fourPixels(src, widen);
      const __m128i c1 = fourPixels(src + columnBytes, widen);
      const __m128i c2 = fourPixels(src + 2 * columnBytes, widen);
      const __m128i c3 = fourPixels(src + 3 * columnBytes, widen);
      // Transpose: columns of four rows become rows of four columns.
      const __m128i t0 = _mm_unpacklo_epi32(c0, c1), t1 = _mm_unpackhi_epi32(c0, c1);
      const __m128i t2 = _mm_unpacklo_epi32(c2, c3), t3 = _mm_unpackhi_epi32(c2, c3);
      const __m128i rows[4] = {_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2),
                               _mm_unpacklo_epi64(t1, t3), _mm_unpackhi_epi64(t1, t3)};
      uint8_t* dst = picture + y * stride + 4 * x;
      for (int r = 0; r < 4; ++r) {
        const __m128i isKey = _mm_cmpeq_epi32(rows[r], key);
        const __m128i pixels = _mm_or_si128(rows[r], _mm_andnot_si128(isKey, opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r * stride), pixels);
      }
    }
  }
}
#endif

}  // namespace

DecodePath fastestDecodePath() {
#if defined(TST_HAVE_SSSE3_PATH) && defined(__wasm_simd128__)
  return DecodePath::kSsse3;
#elif defined(TST_HAVE_SSSE3_PATH)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0) {
    return DecodePath::kSsse3;
  }
#endif
  return DecodePath::kPortable;
}

void decodeStrip(DecodePath path, const uint8_t* strip, int32_t width, int32_t tileSize,
                 const StripOutput& out) {
#if defined(TST_HAVE_SSSE3_PATH)
  if (path == DecodePath::kSsse3 && tileSize % 4 == 0) {
    decodeStripSsse3(strip, width, tileSize, out);
    return;
  }
#else
  (void)path;
#endif
  decodeStripScalar(strip, width, tileSize, out);
}

void decodeStripBytes(DecodePath path, uint8_t* strip, std::size_t available, int32_t width,
                      int32_t tileSize, const StripOutput& out) {
  if (available == 0) {
    // A strip wholly past the end of the input: no pixel to look at.
    fillDecodedWithKey(width, tileSize, out);
    return;
  }
  const std::size_t length =
      3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(tileSize);
  if (available < length) fillWithKey(strip, available, length);
  decodeStrip(path, strip, width, tileSize, out);
}

}  // namespace tst
