// What the format is called wherever a front end names it.
#pragma once

namespace tst {

constexpr const char* kFormatLabel = "Brackenfold Tileset";
constexpr const char* kFileExtension = "tst";
constexpr const char* kMimeType = "image/x-brackenfold-tileset";

}  // namespace tst
