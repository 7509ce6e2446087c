// Whether a header's bytes describe a picture, and when not, which fault
// keeps them from it, as a value front ends can test and a sentence they can
// show after their own prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture_geometry.h"
#include "tileset_header.h"

namespace tst {

// The first fault found, in this order.
enum class HeaderFault {
  kNone,
  kTooShort,   // the input ended inside the header
  kVersion,    // the version field is not 20
  kTileType,   // the tile type is not 1 to 6
  kTileCount,  // the tile count is 0 or below
};

struct HeaderCheck {
  HeaderFault fault = HeaderFault::kTooShort;
  std::size_t bytes = 0;          // header bytes there were, up to kHeaderSize
  TilesetHeader header{0, 0, 0};  // meaningful unless kTooShort
  PictureGeometry geometry{};     // meaningful for kNone only

  bool ok() const { return fault == HeaderFault::kNone; }
};

// Checks the first `size` bytes of an input, however few.
HeaderCheck checkHeader(const uint8_t* bytes, std::size_t size);

// The fault in words, naming the field and its value: "the version field is
// 19, not 20". Empty for kNone.
std::string faultSentence(const HeaderCheck& check);

// What every front end says of an input that is no tileset, after its own
// prefix: "not a Brackenfold tileset: " and the fault's sentence.
std::string notATileset(const HeaderCheck& check);

}  // namespace tst
