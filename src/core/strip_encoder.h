// Encoding one strip (one picture row of tiles) from picture lines into the
// file's bytes: the exact inverse of the strip decoder. Each tile is stored
// column by column, three bytes a pixel in file order, and a transparent
// pixel becomes the key colour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "status.h"
#include "strip_decoder.h"

namespace tst {

// How a picture's alpha is read: 0 takes only 0 (transparent) and 255
// (opaque); 1 to 255 makes alpha at or above it opaque, below it transparent.
using AlphaCutoff = int32_t;

// Encodes `tileSize` lines of `width` RGBA pixels, `stride` bytes apart,
// into the strip's raw bytes (3 * width * tileSize), and sets
// opaqueTiles[k] to whether tile k of the strip holds an opaque pixel: kOk;
// or, with the strip's bytes unspecified, the status that names the first
// pixel, line by line, that cannot be encoded (partial alpha with no cutoff,
// or an opaque pixel in the key colour). `firstLine` is the picture line of
// the first of the lines, for that name. The bytes, the tiles and the fault
// come from one read of each pixel, so a picture that another thread changes
// meanwhile still gets a strip, or a refusal, true to the pixels read.
Status encodeStrip(DecodePath path, const uint8_t* lines, std::size_t stride, int32_t width,
                   int32_t tileSize, AlphaCutoff cutoff, int32_t firstLine, uint8_t* strip,
                   bool* opaqueTiles);

// Whether a pixel with this alpha is opaque (an alpha the cutoff does not
// allow counts as not opaque; the encoder refuses it).
inline bool isOpaque(uint8_t alpha, AlphaCutoff cutoff) {
  return cutoff == 0 ? alpha == 255 : alpha >= cutoff;
}

}  // namespace tst
