#include "status.h"

#include <cstring>

#include "format.h"

namespace tst {

Status Status::inputFailed(const char* reason) {
  Status status(Code::kInputFailed);
  if (reason == nullptr || *reason == '\0') reason = "read error";
  std::strncpy(status.reason_, reason, sizeof status.reason_ - 1);
  return status;
}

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
  }
  return "";
}

}  // namespace tst
