// Writes the fixture table for the tests outside C++ (the web package's and
// the viewer's): each tileset, the picture the plug-in's lines make of it
// as raw RGBA, and an index; the malformed files with the words their
// refusal must hold.
//   export_fixtures DIR [LARGEST.tst]   (LARGEST: also that file's picture)
#include <cstdio>
#include <fstream>
#include <string>

#include "loaded_plugin.h"
#include "tileset_files.h"

namespace {

bool exportPicture(const std::string& dir, const std::string& name, const std::string& tileset,
                   std::string& index) {
  const fixture::PluginPicture picture = fixture::pluginPicture(tileset);
  if (picture.width == 0) return false;
  std::ofstream raw(dir + "/" + name + ".rgba", std::ios::binary);
  raw.write(reinterpret_cast<const char*>(picture.rgba.data()),
            static_cast<std::streamsize>(picture.rgba.size()));
  if (!raw) return false;
  index += std::string(index.empty() ? "" : ",\n") + "    {\"name\": \"" + name +
           "\", \"tileset\": \"" + tileset + "\", \"width\": " + std::to_string(picture.width) +
           ", \"height\": " + std::to_string(picture.height) + "}";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: export_fixtures DIR [LARGEST.tst]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string pictures, malformed;
  for (const fixture::NamedTileset& t : fixture::pictureTable()) {
    const std::string path = dir + "/" + t.name + ".tst";
    fixture::writeFile(path, t.bytes);
    if (!exportPicture(dir, t.name, path, pictures)) {
      std::fprintf(stderr, "export_fixtures: the plug-in refused %s\n", path.c_str());
      return 1;
    }
  }
  if (argc == 3 && !exportPicture(dir, "Largest", argv[2], pictures)) {
    std::fprintf(stderr, "export_fixtures: the plug-in refused %s\n", argv[2]);
    return 1;
  }
  for (const fixture::MalformedTileset& m : fixture::malformedTable()) {
    const std::string path = dir + "/" + m.name + ".tst";
    fixture::writeFile(path, m.bytes);
    malformed += std::string(malformed.empty() ? "" : ",\n") + "    {\"name\": \"" + m.name +
                 "\", \"tileset\": \"" + path + "\", \"reason\": \"" + m.reason + "\"}";
  }
  std::ofstream index(dir + "/fixtures.json");
  index << "{\n  \"pictures\": [\n"
        << pictures << "\n  ],\n  \"malformed\": [\n"
        << malformed << "\n  ]\n}\n";
  return index ? 0 : 1;
}
