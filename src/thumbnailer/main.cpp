// tst-thumbnailer: the thumbnail of a Brackenfold tileset, as a PNG, for
// file managers that run the command a .thumbnailer file names.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "temporary_files.h"
#include "tileset_thumbnail.h"

namespace {

constexpr long kLargestSize = 1L << 20;

const char* const kUsageLine = "usage: tst-thumbnailer -s SIZE INPUT OUTPUT\n";
const char* const kAbout =
    "\n"
    "Writes OUTPUT, a PNG of the Brackenfold tileset INPUT whose longer side is\n"
    "at most SIZE pixels.\n";

// What is wrong, the usage line, and where to look for more.
int usage(const std::string& problem) {
  std::fprintf(stderr,
               "tst-thumbnailer: %s\n%sTry 'tst-thumbnailer --help' for more information.\n",
               problem.c_str(), kUsageLine);
  return 2;
}

bool parseSize(const char* text, int32_t& size) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > kLargestSize) return false;
  size = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsageLine, stdout);
    std::fputs(kAbout, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("tst-thumbnailer " BRACKENFOLD_VERSION);
    return 0;
  }
  if (argc != 5 || std::strcmp(argv[1], "-s") != 0) return usage("wrong arguments");
  int32_t size = 0;
  if (!parseSize(argv[2], size)) {
    return usage("SIZE must be a whole number of pixels from 1 to " + std::to_string(kLargestSize) +
                 ", not " + argv[2]);
  }
  // Before anything is written: it takes the signals that would leave debris.
  files::TemporaryFiles temporaries(".tst-thumbnailer-");
  std::string error;
  if (!thumb::writeThumbnail(argv[3], argv[4], size, temporaries, error)) {
    std::fprintf(stderr, "tst-thumbnailer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
