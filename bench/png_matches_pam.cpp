// Checks that a PNG, read by libpng as 8-bit RGBA, holds exactly the pixels
// of a PAM (RGB_ALPHA): the converter comparison's proof that no output
// changed a pixel. (netpbm's pngtopam ignores a truecolour tRNS chunk, so it
// cannot serve.) Exit status 0 when they match.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_matches_pam PNG PAM\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string pam((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t end = pam.find("ENDHDR\n");
  if (end == std::string::npos) return 1;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) return 1;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 1;
  const std::size_t start = end + 7;
  return pam.size() - start == pixels.size() &&
                 std::memcmp(pam.data() + start, pixels.data(), pixels.size()) == 0
             ? 0
             : 1;
}
