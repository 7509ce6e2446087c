// What the core and the plug-in make of files, for the tests outside C++ (the
// Kaitai Struct description's): one JSON line a file with the core's header
// check (its code, the three fields, the picture's geometry and the length of
// a complete file), and the plug-in's picture written beside as raw RGBA.
//   describe_tilesets PICTURE_FOLDER FILE...
//     (the picture of the n-th FILE, counted from 0, is PICTURE_FOLDER/n.rgba)
#include <cstdio>
#include <fstream>
#include <string>

#include "header_check.h"
#include "loaded_plugin.h"
#include "status.h"
#include "tileset_files.h"

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The core's view of `path` as a JSON object, without its closing brace.
std::string coreView(const std::string& path) {
  const fixture::Bytes bytes = fixture::readFile(path);
  tst::TilesetInfo info;
  const tst::Status status = tst::checkHeader(bytes.data(), bytes.size(), info);
  std::string out = "{\"file\": " + quoted(path) + ", \"bytes\": " + std::to_string(bytes.size()) +
                    ", \"code\": " + quoted(tst::codeName(status.code()));
  if (status.code() != tst::Status::Code::kTooShort) {
    out += ", \"version\": " + std::to_string(info.header.version) +
           ", \"tile_count\": " + std::to_string(info.header.tileCount) +
           ", \"tile_type\": " + std::to_string(info.header.tileType);
  }
  if (status.isOk()) {
    const tst::PictureGeometry& g = info.geometry;
    out += ", \"tile_size\": " + std::to_string(g.tileSize) +
           ", \"width\": " + std::to_string(g.width) + ", \"height\": " + std::to_string(g.height) +
           ", \"complete_bytes\": " + std::to_string(g.completeFileBytes());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: describe_tilesets PICTURE_FOLDER FILE...\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string line = coreView(argv[i]);
    const fixture::PluginPicture picture = fixture::pluginPicture(argv[i]);
    if (picture.width > 0) {
      const std::string raw = folder + "/" + std::to_string(i - 2) + ".rgba";
      std::ofstream out(raw, std::ios::binary);
      out.write(reinterpret_cast<const char*>(picture.rgba.data()),
                static_cast<std::streamsize>(picture.rgba.size()));
      if (!out) {
        std::fprintf(stderr, "describe_tilesets: cannot write %s\n", raw.c_str());
        return 1;
      }
      line += ", \"picture\": " + quoted(raw) +
              ", \"picture_width\": " + std::to_string(picture.width) +
              ", \"picture_height\": " + std::to_string(picture.height);
    }
    std::printf("%s}\n", line.c_str());
  }
  return 0;
}
