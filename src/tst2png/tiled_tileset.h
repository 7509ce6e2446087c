// The Tiled tileset (.tsx) that `tst2png --tsx` writes beside a PNG, so that
// Tiled takes the picture as a tileset with the right tile size and columns.
#pragma once

#include <string>

#include "picture_geometry.h"

namespace tst2png {

// In `text`, a .tsx whose image is `imageFile` (a file name beside it) of
// the picture `geometry` lays out, named as the image is without its
// extension. Its tile count is every place of the picture, as Tiled counts
// tiles of an image: the empty places after the last tile too. False, with
// `error` saying why, when XML cannot hold the image's name (one that is not
// UTF-8, or holds a control character other than tab, line feed and carriage
// return): no .tsx names a file other than its image.
bool tiledTileset(const std::string& imageFile, const tst::PictureGeometry& geometry,
                  std::string& text, std::string& error);

}  // namespace tst2png
