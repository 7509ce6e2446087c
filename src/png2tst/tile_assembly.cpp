#include "tile_assembly.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "conversion.h"
#include "png_decoder.h"
#include "png_input.h"
#include "tile_names.h"
#include "tileset_encoder.h"
#include "tileset_header.h"

namespace png2tst {
namespace {

std::string tileName(const std::string& folder, long number) {
  return folder + "/" + batch::tileFileName(static_cast<int32_t>(number));
}

// The tile numbers in `folder`: false with `fault` for a PNG misnamed, a
// folder that cannot be read, or none at all.
bool listTiles(const std::string& folder, std::set<long>& numbers, AssemblyFault& fault) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) {
    fault = {folder, std::string("cannot be opened: ") + std::strerror(errno)};
    return false;
  }
  for (const dirent* entry = readdir(listing); entry != nullptr; entry = readdir(listing)) {
    const std::string name = entry->d_name;  // the entry goes with the listing
    const long number = batch::tileNumber(name);
    if (number == -1) {
      closedir(listing);
      fault = {folder + "/" + name, "a tile's name is five digits and .png, from 00000.png up"};
      return false;
    }
    if (number >= 0) numbers.insert(number);
  }
  closedir(listing);
  if (numbers.empty()) {
    fault = {folder, "holds no tiles (00000.png, 00001.png, ...)"};
    return false;
  }
  return true;
}

}  // namespace

bool assembleTiles(const std::string& folder, int tileType, AssembledTiles& tiles,
                   AssemblyFault& fault) {
  std::set<long> numbers;
  if (!listTiles(folder, numbers, fault)) return false;
  long expected = 0;
  for (const long number : numbers) {
    if (number != expected) {
      fault = {tileName(folder, expected),
               "is missing: tiles are numbered from 00000 up, with no gap (" +
                   tileName(folder, number) + " is there)"};
      return false;
    }
    ++expected;
  }
  if (expected > tst::kMaxTileCount) {
    fault = {folder, "holds " + std::to_string(expected) + " tiles; a tileset holds 1 to " +
                         std::to_string(tst::kMaxTileCount)};
    return false;
  }
  const auto count = static_cast<int32_t>(expected);
  int32_t tileSize = tileType != 0 ? tst::tileSizeForType(tileType) : 0;
  std::string typeFrom = tileType != 0 ? "--tile-type" : "";
  tst::PictureGeometry g;
  for (int32_t tile = 0; tile < count; ++tile) {
    const std::string name = tileName(folder, tile);
    std::string error;
    const files::FileStream file = openPng(name, error);
    if (file == nullptr) {
      fault = {name, error};
      return false;
    }
    // The first tile sets the size: 16 or 32 square, the one a type asked for
    // has; every other tile has it too.
    const int32_t wanted = tile == 0 ? tileSize : g.tileSize;
    const auto sizeCheck = [wanted](uint32_t width, uint32_t height) -> std::string {
      const std::string size = std::to_string(width) + " x " + std::to_string(height);
      if (wanted != 0 && (width != static_cast<uint32_t>(wanted) || height != width)) {
        return "the tile is " + size + " pixels, not " + std::to_string(wanted) + " x " +
               std::to_string(wanted) + " as the tiles before it or the tile type say";
      }
      if (width != height || (width != tst::kLargeTile && width != tst::kSmallTile))
        return "the tile is " + size + " pixels; tiles are 16 or 32 pixels square";
      return "";
    };
    pngread::DecodedPicture png;
    if (!pngread::readPng(file.get(), sizeCheck, png, error)) {
      fault = {name, error};
      return false;
    }
    if (tile == 0) {
      g = tst::layOut(static_cast<int32_t>(png.width), count);
      tiles.rgba.assign(static_cast<std::size_t>(g.width) * g.height * 4, 0);
    }
    // The type: as asked, else as recorded; every record must agree.
    int32_t recorded = 0;
    const tst::Status record = recordedTypeInPng(png, recorded);
    if (!record.isOk()) {
      fault = {name, tst::describe(record)};
      return false;
    }
    if (recorded != 0 && tst::tileSizeForType(recorded) != g.tileSize) {
      fault = {name, "it records tile type " + std::to_string(recorded) + ", whose tiles are " +
                         std::to_string(tst::tileSizeForType(recorded)) + " pixels, but it is " +
                         std::to_string(g.tileSize)};
      return false;
    }
    if (recorded != 0 && tileType != 0 && recorded != tileType) {
      fault = {name, "it records tile type " + std::to_string(recorded) + ", not the " +
                         std::to_string(tileType) + " that " + typeFrom + " gives"};
      return false;
    }
    if (recorded != 0 && tileType == 0) {
      tileType = recorded;
      typeFrom = "the record of " + name;
    }
    const tst::TilePlace place = g.tilePlace(tile);
    for (int32_t y = 0; y < g.tileSize; ++y) {
      std::memcpy(&tiles.rgba[(static_cast<std::size_t>(place.y + y) * g.width + place.x) * 4],
                  &png.rgba[static_cast<std::size_t>(y) * g.tileSize * 4],
                  static_cast<std::size_t>(g.tileSize) * 4);
    }
  }
  if (tileType == 0) {
    fault = {folder, "the tiles do not say their tile type (tst2png's do): give --tile-type, " +
                         reasonAfterLead(tst::Status::typeNeeded())};
    return false;
  }
  tiles.tileType = tileType;
  tiles.tileCount = count;
  tiles.width = g.width;
  tiles.height = g.height;
  return true;
}

}  // namespace png2tst
