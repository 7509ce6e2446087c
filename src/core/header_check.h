// Whether a header's bytes describe a picture this reader lays out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture_geometry.h"
#include "status.h"
#include "tileset_header.h"

namespace tst {

// What a checked header gives: its fields, and the picture they lay out.
struct TilesetInfo {
  TilesetHeader header{0, 0, 0};
  PictureGeometry geometry;
};

// Checks the first `size` bytes of an input that holds no more, however few:
// kOk with `info` filled, or the first fault found (too short, version, tile
// type, tile count, in that order), with `info.header` read where it could be.
Status checkHeader(const uint8_t* bytes, std::size_t size, TilesetInfo& info);

}  // namespace tst
