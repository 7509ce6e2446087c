// A tileset's thumbnail, written as a PNG: the input decoded strip by strip
// through the core, each strip's lines scaled as they come and each scaled
// line written as soon as it is whole, so memory stays one strip and one
// scaled line whatever the sizes.
#pragma once

#include <cstdint>
#include <string>

#include "temporary_files.h"

namespace thumb {

// Writes `output`, the thumbnail of the tileset `input` whose longer side is
// at most `longest`. False, with `error` holding the whole message (naming
// the file it is about), when the input cannot be read or is not a tileset,
// or the output cannot be written; the output's target is then as it was.
bool writeThumbnail(const std::string& input, const std::string& output, int32_t longest,
                    files::TemporaryFiles& temporaries, std::string& error);

}  // namespace thumb
