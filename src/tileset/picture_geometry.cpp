#include "picture_geometry.h"

namespace tst {
namespace {

// The first field that keeps a header from laying out a picture.
enum class HeaderFault { kNone, kVersion, kTileType, kTileCount };

HeaderFault faultOf(const TilesetHeader& header) {
  if (header.version != kTilesetVersion) return HeaderFault::kVersion;
  if (tileSizeForType(header.tileType) == 0) return HeaderFault::kTileType;
  if (header.tileCount <= 0) return HeaderFault::kTileCount;
  return HeaderFault::kNone;
}

// The fault in words, naming the field and its value.
std::string problemOf(const TilesetHeader& header) {
  switch (faultOf(header)) {
    case HeaderFault::kVersion:
      return "the version field is " + std::to_string(header.version) + ", not " +
             std::to_string(kTilesetVersion);
    case HeaderFault::kTileType:
      return "the tile type is " + std::to_string(header.tileType) + ", not 1 to 6";
    case HeaderFault::kTileCount:
      return "the tile count is " + std::to_string(header.tileCount) + ", not 1 or more";
    case HeaderFault::kNone:
      break;
  }
  return "";
}

}  // namespace

std::optional<PictureGeometry> describePicture(const TilesetHeader& header) {
  if (faultOf(header) != HeaderFault::kNone) return std::nullopt;
  const int32_t tileSize = tileSizeForType(header.tileType);
  const int32_t count = header.tileCount;
  // Up to nine tiles sit in one row; past that the picture is 288 pixels wide
  // whatever the tile size, while the height still counts nine tiles a row.
  const int32_t width = count <= kTilesPerRow ? count * tileSize : kMaxWidth;
  const int32_t rows = (count + kTilesPerRow - 1) / kTilesPerRow;
  const int32_t height = rows * tileSize;
  return PictureGeometry{tileSize, width, height,
                         static_cast<int64_t>(width) * tileSize * kBytesPerFilePixel};
}

std::optional<PictureGeometry> describeTileset(const uint8_t* bytes, std::size_t size,
                                               std::string* problem) {
  const std::optional<TilesetHeader> header = parseHeader(bytes, size);
  if (!header) {
    if (problem != nullptr) {
      *problem = "the file holds " + std::to_string(size) + " bytes, fewer than the " +
                 std::to_string(kHeaderSize) + " of a tileset header";
    }
    return std::nullopt;
  }
  std::optional<PictureGeometry> geometry = describePicture(*header);
  if (!geometry && problem != nullptr) *problem = problemOf(*header);
  return geometry;
}

}  // namespace tst
