#include "plugin_location.h"

#include <filesystem>
#include <vector>

#include "plugin_host.h"

#ifndef TST2PNG_PLUGIN_DIR_FROM_BINDIR
#error "the build says where the plug-in is installed, relative to tst2png's folder"
#endif

namespace tst2png {

std::string pluginToLoad(const std::string& requested, std::string& error) {
  namespace fs = std::filesystem;
  if (!requested.empty()) {
    return requested.find('/') == std::string::npos ? "./" + requested : requested;
  }
  const fs::path here = host::executableDirectory();
  const std::vector<fs::path> candidates = {
      here / host::pluginFileName(),
      (here / TST2PNG_PLUGIN_DIR_FROM_BINDIR / host::pluginFileName()).lexically_normal()};
  std::string looked;
  for (const fs::path& candidate : candidates) {
    std::error_code ignored;
    if (fs::is_regular_file(candidate, ignored)) return candidate.string();
    looked += (looked.empty() ? "" : ", ") + candidate.string();
  }
  error = std::string("cannot find the plug-in ") + host::pluginFileName() + "; looked in " +
          looked + " (name one with --plugin)";
  return "";
}

}  // namespace tst2png
