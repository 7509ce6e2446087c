// The names of a tile folder's files, which tst2png --tiles writes and
// png2tst --tiles reads: the tile's number in five digits, then ".png".
#pragma once

#include <cstdint>
#include <string>

namespace batch {

// The name of tile `index` (0 to 99999) in its folder.
std::string tileFileName(int32_t index);

// The tile number a file name gives: 0 and up for five digits and ".png",
// -1 for a PNG of any other name, -2 for a file that is no PNG by its name.
long tileNumber(const std::string& name);

}  // namespace batch
