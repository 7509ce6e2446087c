// Hostile PNGs, built byte by byte: sizes no tileset's picture has, a chunk
// whose length asks for gigabytes, a zlib bomb, a palette index past the
// palette. The converter's tests and the PNG reader's fuzz seeds share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace crafted {

using Bytes = std::vector<uint8_t>;

struct Png {
  std::string name;
  Bytes bytes;
};

// A chunk: its length, its type, `data`, and the CRC of type and data.
Bytes chunk(const char* type, const Bytes& data);

// IHDR's 13 bytes.
Bytes headerData(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                 uint8_t interlace = 0);

// The signature followed by `chunks`.
Bytes png(const std::vector<Bytes>& chunks);

// `raw` compressed as zlib data (IDAT's).
Bytes deflated(const Bytes& raw);

// Small sound PNGs of several kinds (RGBA, 16-bit, a palette with tRNS and
// tst2png's record), for fuzzers to start from.
std::vector<Png> soundPngs();

// The hostile files; the zlib bomb inflates to `bombBytes` zeros for a
// 32 x 32 picture that needs 4,128.
std::vector<Png> hostilePngs(std::size_t bombBytes);

}  // namespace crafted
