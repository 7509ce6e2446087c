// Writes the plug-in's picture of a tileset as a PAM (RGB_ALPHA), so that
// other converters can be fed exactly the pixels tst2png gets.
#include <cstdio>
#include <string>
#include <vector>

#include "plugin_host.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tileset_to_pam PLUGIN INPUT.tst OUTPUT.pam\n");
    return 2;
  }
  std::string error;
  const auto plugin = host::Plugin::load(argv[1], error);
  if (!plugin) {
    std::fprintf(stderr, "tileset_to_pam: %s\n", error.c_str());
    return 1;
  }
  const host::EntryPoints& api = plugin->api();
  PictureHandle* handle = api.loadInit(argv[2]);
  int32_t type, width, height, dpi, bpp, bpl, cmap;
  if (handle == nullptr ||
      api.loadGetInfo(handle, &type, &width, &height, &dpi, &bpp, &bpl, &cmap, nullptr, 0) != 1) {
    std::fprintf(stderr, "tileset_to_pam: %s: not a tileset\n", argv[2]);
    if (handle != nullptr) api.loadExit(handle);
    return 1;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    api.loadExit(handle);
    return 1;
  }
  std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
               width, height);
  std::vector<unsigned char> line(static_cast<std::size_t>(bpl));
  bool ok = true;
  for (int32_t y = 0; y < height && ok; ++y) {
    ok = api.loadGetLine(handle, y, line.data()) == 1 &&
         std::fwrite(line.data(), 1, line.size(), out) == line.size();
  }
  api.loadExit(handle);
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "tileset_to_pam: cannot write %s\n", argv[3]);
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
