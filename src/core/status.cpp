#include "status.h"

#include <cstring>

#include "format.h"
#include "picture_geometry.h"

namespace tst {

Status Status::inputFailed(const char* reason) {
  Status status(Code::kInputFailed);
  if (reason == nullptr || *reason == '\0') reason = "read error";
  std::strncpy(status.reason_, reason, sizeof status.reason_ - 1);
  status.reason_[sizeof status.reason_ - 1] = '\0';
  return status;
}

Status Status::given(Code code, const char* where, const char* shown, int64_t value) {
  Status status(code, value);
  // The origin takes at most 79 bytes, the value the rest.
  constexpr std::size_t kOriginBytes = 80;
  if (where == nullptr || *where == '\0') where = "the value";
  std::strncpy(status.reason_, where, kOriginBytes - 1);
  status.reason_[kOriginBytes - 1] = '\0';
  char* rest = status.reason_ + std::strlen(status.reason_) + 1;
  const std::size_t room = static_cast<std::size_t>(status.reason_ + sizeof status.reason_ - rest);
  std::strncpy(rest, shown != nullptr ? shown : "", room - 1);
  rest[room - 1] = '\0';
  return status;
}

Status Status::givenTileType(const char* where, const char* shown, int64_t value) {
  return given(Code::kNoSuchTileType, where, shown, value);
}

Status Status::givenTileCount(const char* where, const char* shown, int64_t value) {
  return given(Code::kTileCountRange, where, shown, value);
}

const char* Status::shownValue() const {
  return hasOrigin() ? reason_ + std::strlen(reason_) + 1 : "";
}

namespace {

// The sizes a picture of tiles of `tileSize` pixels can have.
std::string sizesThatFit(int64_t tileSize) {
  const int64_t s = tileSize;
  const std::string size = std::to_string(s), row = std::to_string(kTilesPerRow * s);
  const std::string fewest = std::to_string(s == kLargeTile ? s : 2 * s);
  return "a picture of " + size + "-pixel tiles is " + size + " to " + row +
         " pixels wide in steps of " + size + " and " + size + " high, or " +
         std::to_string(kMaxWidth) + " wide and a multiple of " + size + " from " + fewest +
         " high";
}

std::string pixel(const Status& status) {
  return "the pixel at (" + std::to_string(status.value(0)) + ", " +
         std::to_string(status.value(1)) + ")";
}

}  // namespace

std::string describe(const Status& status) {
  const std::string a = std::to_string(status.value(0)), b = std::to_string(status.value(1));
  const std::string notATileset = "not a Brackenfold tileset: ";
  switch (status.code()) {
    case Status::Code::kOk:
      return "";
    case Status::Code::kTooShort:
      return notATileset + "the file holds " + a + " bytes, fewer than the " +
             std::to_string(kHeaderSize) + " of a tileset header";
    case Status::Code::kBadVersion:
      return notATileset + "the version field is " + a + ", not " + std::to_string(kTilesetVersion);
    case Status::Code::kBadTileType:
      return notATileset + "the tile type is " + a + ", not " + std::to_string(kFirstTileType) +
             " to " + std::to_string(kLastTileType);
    case Status::Code::kBadTileCount:
      return notATileset + "the tile count is " + a + ", not 1 or more";
    case Status::Code::kInputFailed:
      return std::string("cannot be read: ") + status.reason();
    case Status::Code::kInputShrank:
      return "the file shrank from " + a + " to " + b + " bytes while it was read";
    case Status::Code::kOutOfMemory:
      if (status.value(0) == 0) return "not enough memory to decode it";
      return "not enough memory for a " + a + " x " + b + " tileset picture";
    case Status::Code::kOutputFailed:
      return "the picture's lines could not be written";
    case Status::Code::kNoSuchTileType:
      if (*status.origin() != '\0') {
        return std::string(status.origin()) + " is " + status.shownValue() +
               ", not a tile type from " + std::to_string(kFirstTileType) + " to " +
               std::to_string(kLastTileType);
      }
      return "there is no tile type " + a + ": the types are " + std::to_string(kFirstTileType) +
             " to " + std::to_string(kLastTileType);
    case Status::Code::kTileCountRange:
      if (*status.origin() != '\0') {
        return std::string(status.origin()) + " is " + status.shownValue() +
               ", not a tile count from " + std::to_string(kFirstTileCount) + " to " +
               std::to_string(kMaxTileCount);
      }
      return "a tileset holds " + std::to_string(kFirstTileCount) + " to " +
             std::to_string(kMaxTileCount) + " tiles, not " + a;
    case Status::Code::kSizeFitsNoCount:
      return "a " + a + " x " + b + " picture is no tileset: " + sizesThatFit(status.value(2));
    case Status::Code::kSizeFitsNotCount: {
      const PictureGeometry g =
          layOut(static_cast<int32_t>(status.value(2)), static_cast<int32_t>(status.value(3)));
      return "a " + a + " x " + b + " picture is no tileset of " + std::to_string(status.value(3)) +
             " tiles of " + std::to_string(g.tileSize) + " pixels, which is " +
             std::to_string(g.width) + " x " + std::to_string(g.height);
    }
    case Status::Code::kPartialAlpha:
      return pixel(status) + " has alpha " + std::to_string(status.value(2)) +
             ": a tileset's pixels are opaque (255) or transparent (0)";
    case Status::Code::kOpaqueKeyColour:
      return pixel(status) +
             " is opaque in the colour 0, 1, 2, which a tileset keeps for "
             "transparent pixels";
    case Status::Code::kTypeNeeded:
      return "nothing says the tile type: " + std::to_string(kFirstTileType) + " to " +
             std::to_string(kLastTileType) + " (odd types have " + std::to_string(kLargeTile) +
             "-pixel tiles, even ones " + std::to_string(kSmallTile) + ")";
    case Status::Code::kCountNeeded:
      return "tile place " + a + " holds opaque pixels, past the " + b +
             " tiles a picture of this size counts at most: the tile count must be given";
  }
  return "";
}

const char* codeName(Status::Code code) {
  using Code = Status::Code;
  switch (code) {
    case Code::kOk:
      return "OK";
    case Code::kTooShort:
      return "TOO_SHORT";
    case Code::kBadVersion:
      return "BAD_VERSION";
    case Code::kBadTileType:
    case Code::kNoSuchTileType:
      return "BAD_TILE_TYPE";
    case Code::kBadTileCount:
    case Code::kTileCountRange:
      return "BAD_TILE_COUNT";
    case Code::kInputFailed:
    case Code::kInputShrank:
      return "READ_FAILED";
    case Code::kOutOfMemory:
      return "OUT_OF_MEMORY";
    case Code::kOutputFailed:
      return "WRITE_FAILED";
    case Code::kSizeFitsNoCount:
    case Code::kSizeFitsNotCount:
      return "SIZE_MISMATCH";
    case Code::kPartialAlpha:
      return "PARTIAL_ALPHA";
    case Code::kOpaqueKeyColour:
      return "OPAQUE_KEY_COLOUR";
    case Code::kCountNeeded:
      return "TILE_COUNT_NEEDED";
    case Code::kTypeNeeded:
      return "TILE_TYPE_NEEDED";
  }
  return "FAILED";
}

}  // namespace tst
