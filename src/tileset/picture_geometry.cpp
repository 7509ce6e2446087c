#include "picture_geometry.h"

namespace tst {
namespace {

// Why a parsed header lays out no picture, or "" when it does.
std::string problemOf(const TilesetHeader& header) {
  if (header.version != kTilesetVersion) {
    return "the version field is " + std::to_string(header.version) + ", not " +
           std::to_string(kTilesetVersion);
  }
  if (tileSizeForType(header.tileType) == 0) {
    return "the tile type is " + std::to_string(header.tileType) + ", not 1 to 6";
  }
  if (header.tileCount <= 0) {
    return "the tile count is " + std::to_string(header.tileCount) + ", not 1 or more";
  }
  return "";
}

}  // namespace

std::optional<PictureGeometry> describePicture(const TilesetHeader& header) {
  const int32_t tileSize = tileSizeForType(header.tileType);
  if (header.version != kTilesetVersion || tileSize == 0 || header.tileCount <= 0) {
    return std::nullopt;
  }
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
