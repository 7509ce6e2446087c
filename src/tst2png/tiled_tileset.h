// The Tiled tileset (.tsx) that `tst2png --tsx` writes beside a PNG, so that
// Tiled takes the picture as a tileset with the right tile size and columns.
#pragma once

#include <string>

#include "picture_geometry.h"

namespace tst2png {

// A .tsx named `name` whose image is `imageFile` (a file name beside it) of
// the picture `geometry` lays out. Its tile count is every place of the
// picture, as Tiled counts tiles of an image: the empty places after the
// last tile too.
std::string tiledTileset(const std::string& name, const std::string& imageFile,
                         const tst::PictureGeometry& geometry);

}  // namespace tst2png
