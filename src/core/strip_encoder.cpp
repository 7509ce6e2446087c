#include "strip_encoder.h"

#include <cstring>

#include "format.h"
#include "simd_path.h"

namespace tst {
namespace {

bool isKey(const uint8_t* p) {
  return p[0] == kKeyColour[0] && p[1] == kKeyColour[1] && p[2] == kKeyColour[2];
}

// Pixel by pixel, line by line: each pixel is copied once, and every
// decision about it is made on that copy.
Status encodeStripScalar(const uint8_t* lines, std::size_t stride, int32_t width, int32_t tileSize,
                         AlphaCutoff cutoff, int32_t firstLine, uint8_t* strip, bool* opaqueTiles) {
  const std::size_t size = static_cast<std::size_t>(tileSize);
  for (int32_t row = 0; row < tileSize; ++row) {
    const uint8_t* src = lines + static_cast<std::size_t>(row) * stride;
    // Column x of the row is pixel row + x * tileSize of the strip.
    uint8_t* dst = strip + 3 * static_cast<std::size_t>(row);
    for (int32_t x = 0; x < width; ++x, src += 4, dst += 3 * size) {
      uint8_t pixel[4];
      std::memcpy(pixel, src, 4);
      if (cutoff == 0 && pixel[3] != 0 && pixel[3] != 255)
        return Status::partialAlpha(x, firstLine + row, pixel[3]);
      if (!isOpaque(pixel[3], cutoff)) {
        std::memcpy(dst, kKeyColour, 3);
        continue;
      }
      if (isKey(pixel)) return Status::opaqueKeyColour(x, firstLine + row);
      std::memcpy(dst, pixel, 3);
      opaqueTiles[x / tileSize] = true;
    }
  }
  return Status::ok();
}

#if defined(TST_HAVE_SSSE3_PATH)
// Blocks of 4 x 4 pixels: four picture rows of four pixels are transposed
// into four tile columns of four rows, each packed to 12 file bytes with one
// byte shuffle. Transparent pixels become the key, and every check is a
// compare: no branch per pixel.
TST_SSSE3 bool encodeStripSsse3(const uint8_t* lines, std::size_t stride, int32_t width,
                                int32_t tileSize, AlphaCutoff cutoff, uint8_t* strip,
                                bool* opaqueTiles) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i key = _mm_set1_epi32(kKeyColour[0] | kKeyColour[1] << 8 | kKeyColour[2] << 16);
  const __m128i full = _mm_set1_epi32(255), none = _mm_setzero_si128();
  const __m128i belowCutoff = _mm_set1_epi32(cutoff - 1);
  const std::size_t size = static_cast<std::size_t>(tileSize);
  __m128i bad = _mm_setzero_si128();
  for (std::size_t x = 0; x < static_cast<std::size_t>(width); x += 4) {
    __m128i any = _mm_setzero_si128();
    for (std::size_t r = 0; r < size; r += 4) {
      const uint8_t* src = lines + r * stride + 4 * x;
      const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride));
      const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * stride));
      const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * stride));
      // Transpose: rows of four columns become columns of four rows.
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);
      const __m128i t2 = _mm_unpacklo_epi32(r2, r3), t3 = _mm_unpackhi_epi32(r2, r3);
      const __m128i columns[4] = {_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2),
                                  _mm_unpacklo_epi64(t1, t3), _mm_unpackhi_epi64(t1, t3)};
      for (std::size_t c = 0; c < 4; ++c) {
        const __m128i alpha = _mm_srli_epi32(columns[c], 24);
        __m128i opaque;
        if (cutoff == 0) {
          opaque = _mm_cmpeq_epi32(alpha, full);
          bad =
              _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(opaque, _mm_cmpeq_epi32(alpha, none)),
                                                 _mm_set1_epi32(-1)));
        } else {
          opaque = _mm_cmpgt_epi32(alpha, belowCutoff);
        }
        const __m128i rgb = _mm_and_si128(columns[c], rgbMask);
        bad = _mm_or_si128(bad, _mm_and_si128(opaque, _mm_cmpeq_epi32(rgb, key)));
        any = _mm_or_si128(any, opaque);
        const __m128i out = _mm_or_si128(_mm_and_si128(opaque, rgb), _mm_andnot_si128(opaque, key));
        const __m128i packed = _mm_shuffle_epi8(out, pack);
        uint8_t* dst = strip + 3 * (r + (x + c) * size);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), packed);
        const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
        std::memcpy(dst + 8, &last, 4);
      }
    }
    if (_mm_movemask_epi8(any) != 0) opaqueTiles[x / size] = true;
  }
  return _mm_movemask_epi8(bad) == 0;
}
#endif

}  // namespace

Status encodeStrip(DecodePath path, const uint8_t* lines, std::size_t stride, int32_t width,
                   int32_t tileSize, AlphaCutoff cutoff, int32_t firstLine, uint8_t* strip,
                   bool* opaqueTiles) {
#if defined(TST_HAVE_SSSE3_PATH)
  if (path == DecodePath::kSsse3 && tileSize % 4 == 0 && width % 4 == 0) {
    if (encodeStripSsse3(lines, stride, width, tileSize, cutoff, strip, opaqueTiles))
      return Status::ok();
    // The pixel-by-pixel pass names the fault. It reads the strip again and
    // decides on that read alone, bytes and tiles included: pixels changed
    // since give the strip they are now, never a fault that is not there.
    for (int32_t tile = 0; tile < width / tileSize; ++tile) opaqueTiles[tile] = false;
  }
#else
  (void)path;
#endif
  return encodeStripScalar(lines, stride, width, tileSize, cutoff, firstLine, strip, opaqueTiles);
}

}  // namespace tst
