// tst-thumbnailer: the thumbnail of a Brackenfold tileset, as a PNG, for
// file managers that run the command a .thumbnailer file names.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tileset_thumbnail.h"

namespace {

const char* const kUsage =
    "usage: tst-thumbnailer -s SIZE INPUT OUTPUT\n"
    "\n"
    "Writes OUTPUT, a PNG of the Brackenfold tileset INPUT whose longer side is\n"
    "at most SIZE pixels.\n";

int usage(const char* problem) {
  std::fprintf(stderr, "tst-thumbnailer: %s\n%s", problem, kUsage);
  return 2;
}

bool parseSize(const char* text, int32_t& size) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 1 << 20) return false;
  size = static_cast<int32_t>(value);
  return true;
}

bool writePng(const std::string& path, const thumb::Thumbnail& thumbnail, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(thumbnail.size.width);
  image.height = static_cast<png_uint_32>(thumbnail.size.height);
  image.format = PNG_FORMAT_RGBA;
  errno = 0;
  if (png_image_write_to_file(&image, path.c_str(), 0, thumbnail.rgba.data(), 0, nullptr) != 0) {
    return true;
  }
  error = errno != 0 ? std::strerror(errno) : image.message;
  png_image_free(&image);
  std::remove(path.c_str());  // nothing half-written stays
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 5 || std::strcmp(argv[1], "-s") != 0) return usage("wrong arguments");
  int32_t size = 0;
  if (!parseSize(argv[2], size)) return usage("SIZE must be a whole number of pixels, 1 or more");
  const std::string input = argv[3], output = argv[4];

  thumb::Thumbnail thumbnail;
  std::string error;
  if (!thumb::makeThumbnail(input, size, thumbnail, error)) {
    std::fprintf(stderr, "tst-thumbnailer: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  if (!writePng(output, thumbnail, error)) {
    std::fprintf(stderr, "tst-thumbnailer: cannot write %s: %s\n", output.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
