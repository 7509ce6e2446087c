#include "header_check.h"

namespace tst {

HeaderCheck checkHeader(const uint8_t* bytes, std::size_t size) {
  HeaderCheck check;
  check.bytes = bytes == nullptr ? 0 : (size < kHeaderSize ? size : kHeaderSize);
  const std::optional<TilesetHeader> header = parseHeader(bytes, size);
  if (!header) return check;
  check.header = *header;
  if (header->version != kTilesetVersion) {
    check.fault = HeaderFault::kVersion;
  } else if (tileSizeForType(header->tileType) == 0) {
    check.fault = HeaderFault::kTileType;
  } else if (header->tileCount <= 0) {
    check.fault = HeaderFault::kTileCount;
  } else {
    check.fault = HeaderFault::kNone;
    check.geometry = *describePicture(*header);
  }
  return check;
}

std::string faultSentence(const HeaderCheck& check) {
  const TilesetHeader& h = check.header;
  switch (check.fault) {
    case HeaderFault::kTooShort:
      return "the file holds " + std::to_string(check.bytes) + " bytes, fewer than the " +
             std::to_string(kHeaderSize) + " of a tileset header";
    case HeaderFault::kVersion:
      return "the version field is " + std::to_string(h.version) + ", not " +
             std::to_string(kTilesetVersion);
    case HeaderFault::kTileType:
      return "the tile type is " + std::to_string(h.tileType) + ", not 1 to 6";
    case HeaderFault::kTileCount:
      return "the tile count is " + std::to_string(h.tileCount) + ", not 1 or more";
    case HeaderFault::kNone:
      break;
  }
  return "";
}

std::string notATileset(const HeaderCheck& check) {
  return "not a Brackenfold tileset: " + faultSentence(check);
}

}  // namespace tst
