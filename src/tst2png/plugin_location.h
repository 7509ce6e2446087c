// Which plug-in library tst2png loads.
#pragma once

#include <string>

namespace tst2png {

// The path to load for `--plugin` given as `requested`: a name without a
// slash means the file in the current folder, never a search of the
// library path. With nothing requested, the plug-in installed with tst2png:
// beside the program (as in the build tree), else where the install put it
// relative to the program's folder. "" with `error` naming every place
// looked in when there is none.
std::string pluginToLoad(const std::string& requested, std::string& error);

}  // namespace tst2png
