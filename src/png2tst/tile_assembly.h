// A folder of tiles, DIR/00000.png, DIR/00001.png, ..., assembled into the
// picture of the tileset they make: the way back from `tst2png --tiles`.
// Every tile is one PNG, all of them one size, 16 or 32 pixels square; the
// tile count is their number, and their places in the picture the core's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png2tst {

struct AssembledTiles {
  int32_t tileType = 0, tileCount = 0;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * 4 bytes a line
};

// Where an assembly failed: the file it names (the folder, or one tile's
// PNG), and why.
struct AssemblyFault {
  std::string file, reason;
};

// Reads every tile of `folder` (other files in it are ignored) and lays
// them out: the tile type is `tileType` when it is not 0 (it must agree with
// the tiles' size and with any tile's record), else the one the tiles
// record. False with `fault` set at the first tile, or the first gap in the
// numbering, that does not fit.
bool assembleTiles(const std::string& folder, int tileType, AssembledTiles& tiles,
                   AssemblyFault& fault);

}  // namespace png2tst
