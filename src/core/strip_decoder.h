// Decoding a whole strip (one picture row of tiles) at once into row-major
// 32-bit pixels: the three file bytes, then alpha 0 for the key colour and
// 255 for every other colour.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tst {

// Where the three file bytes go in a picture pixel: in file order (R, G, B,
// A to most hosts), or reversed (B, G, R, A: Windows' and imlib2's order).
enum class PixelOrder { kRgba, kBgra };

// Bytes a raw strip buffer needs past its end: the vector path loads 16
// bytes where the last pixels take 12.
constexpr std::size_t kStripPadding = 16;

// How strips are decoded: a plain loop anywhere, or byte shuffles on x86
// processors that have SSSE3. Both give the same pixels.
enum class DecodePath { kPortable, kSsse3 };

// The fastest path this processor offers. It asks the processor each time
// (nothing is kept between calls), so callers ask once per picture.
DecodePath fastestDecodePath();

// Where a strip's decoded lines go.
struct StripOutput {
  uint8_t* pixels;     // the first line
  std::size_t stride;  // bytes from one line to the next
  PixelOrder order;
};

// Decodes every line of a strip of `width` / `tileSize` whole tiles (tile
// size a multiple of 4) into `tileSize` lines of `width` pixels. The raw
// strip must be followed by kStripPadding readable bytes.
void decodeStrip(DecodePath path, const uint8_t* strip, int32_t width, int32_t tileSize,
                 const StripOutput& out);

// Decodes a strip of which the input holds only the first `available` bytes
// (0 up to the strip's whole length): every byte past them is taken as the
// key colour's byte at that place in its pixel, so pixels wholly past the
// end are transparent and a pixel the end cuts keeps the bytes it has. The
// missing bytes are filled in `strip` itself, which must hold the whole
// strip and kStripPadding bytes more.
void decodeStripBytes(DecodePath path, uint8_t* strip, std::size_t available, int32_t width,
                      int32_t tileSize, const StripOutput& out);

}  // namespace tst
