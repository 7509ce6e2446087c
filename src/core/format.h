// Every fact of the tileset format and of the picture it makes, written once.
// The build reads the lines marked "fact" too, to write the MIME type and the
// Windows installer, so each stays a one-line constant.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tst {

// Names.
constexpr const char kFormatLabel[] = "Brackenfold Tileset";       // fact
constexpr const char kFileExtension[] = "tst";                     // fact
constexpr const char kMimeType[] = "image/x-brackenfold-tileset";  // fact

// The 6-byte header: three little-endian 16-bit signed fields.
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kVersionAt = 0;
constexpr std::size_t kTileCountAt = 2;
constexpr std::size_t kTileTypeAt = 4;
constexpr int16_t kTilesetVersion = 20;  // fact
constexpr int16_t kFirstTileType = 1;    // fact
constexpr int16_t kLastTileType = 6;     // fact
constexpr int32_t kFirstTileCount = 1;
constexpr int32_t kMaxTileCount = 32767;

// Tile edge in pixels: 32 for types 1, 3 and 5, 16 for types 2, 4 and 6.
constexpr int32_t kLargeTile = 32;
constexpr int32_t kSmallTile = 16;

// Tiles are stored whole, column by column, three bytes a pixel in the
// order they are handed on; this colour is the transparent one.
constexpr int32_t kBytesPerFilePixel = 3;
constexpr uint8_t kKeyColour[3] = {0, 1, 2};

// The picture: up to nine tiles in one row; past that 288 pixels wide
// whatever the tile size, while the height still counts nine tiles a row.
constexpr int32_t kTilesPerRow = 9;
constexpr int32_t kMaxWidth = 288;
// The tallest picture: the most tiles, nine a row, of the larger size.
constexpr int32_t kMaxHeight = (kMaxTileCount + kTilesPerRow - 1) / kTilesPerRow * kLargeTile;
constexpr int32_t kBytesPerPicturePixel = 4;
constexpr int32_t kDpi = 68;  // fact

// What a picture made from a tileset records of it, under these names (PNG
// text, Qt's image text, gdk-pixbuf's options), so it can be made again.
constexpr const char kTileTypeKey[] = "tile-type";
constexpr const char kTileCountKey[] = "tile-count";

}  // namespace tst
