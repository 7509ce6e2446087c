// Writes the fixture table for the tests outside C++ (the web package's,
// the viewer's and the Tiled extension's): each tileset, the picture the
// plug-in's lines make of it as raw RGBA, and an index; the malformed files
// with the words their refusal must hold.
//   export_fixtures DIR [LARGEST.tst]   (LARGEST: also that file's picture)
//   export_fixtures --golden DIR        the golden pairs: each tileset and its
//                                       committed PNG's picture (golden.json)
//   export_fixtures --files DIR FILE... any files: each one's picture as the
//                                       plug-in's lines give it, or that the
//                                       plug-in refuses it (files.json)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "golden_files.h"
#include "loaded_plugin.h"
#include "tileset_files.h"

namespace {

// `text` as a JSON string.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool writeRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream raw(path, std::ios::binary);
  raw.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(raw);
}

// One index entry: the tileset, and its picture's size and raw file.
std::string entry(const std::string& name, const std::string& tileset, int64_t width,
                  int64_t height, const std::string& rgba) {
  return "    {\"name\": " + quoted(name) + ", \"tileset\": " + quoted(tileset) +
         ", \"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
         (rgba.empty() ? "" : ", \"rgba\": " + quoted(rgba)) + "}";
}

void append(std::string& list, const std::string& item) {
  list += (list.empty() ? "" : ",\n") + item;
}

bool exportPicture(const std::string& dir, const std::string& name, const std::string& tileset,
                   std::string& index) {
  const fixture::PluginPicture picture = fixture::pluginPicture(tileset);
  if (picture.width == 0 || !writeRaw(dir + "/" + name + ".rgba", picture.rgba)) return false;
  append(index, entry(name, tileset, picture.width, picture.height, ""));
  return true;
}

bool writeIndex(const std::string& path, const std::string& body) {
  std::ofstream index(path);
  index << "{\n" << body << "\n}\n";
  return static_cast<bool>(index);
}

int exportTable(const std::string& dir, const char* largest) {
  std::string pictures, malformed;
  for (const fixture::NamedTileset& t : fixture::pictureTable()) {
    const std::string path = dir + "/" + t.name + ".tst";
    fixture::writeFile(path, t.bytes);
    if (!exportPicture(dir, t.name, path, pictures)) {
      std::fprintf(stderr, "export_fixtures: the plug-in refused %s\n", path.c_str());
      return 1;
    }
  }
  if (largest != nullptr && !exportPicture(dir, "Largest", largest, pictures)) {
    std::fprintf(stderr, "export_fixtures: the plug-in refused %s\n", largest);
    return 1;
  }
  for (const fixture::MalformedTileset& m : fixture::malformedTable()) {
    const std::string path = dir + "/" + m.name + ".tst";
    fixture::writeFile(path, m.bytes);
    append(malformed, "    {\"name\": " + quoted(m.name) + ", \"tileset\": " + quoted(path) +
                          ", \"reason\": " + quoted(m.reason) + "}");
  }
  return writeIndex(dir + "/fixtures.json", "  \"pictures\": [\n" + pictures +
                                                "\n  ],\n  \"malformed\": [\n" + malformed +
                                                "\n  ]")
             ? 0
             : 1;
}

// The golden pairs' pictures come from their committed PNGs, never from the
// decoder under test.
int exportGolden(const std::string& dir) {
  std::string golden;
  for (const fixture::GoldenPair& pair : fixture::goldenPairs()) {
    const std::string rgba = dir + "/golden-" + pair.name + ".rgba";
    if (pair.picture.rgba.empty() || !writeRaw(rgba, pair.picture.rgba)) {
      std::fprintf(stderr, "export_fixtures: cannot export the golden pair %s\n",
                   pair.name.c_str());
      return 1;
    }
    append(golden, entry(pair.name, pair.tileset, pair.picture.width, pair.picture.height, rgba));
  }
  return writeIndex(dir + "/golden.json", "  \"golden\": [\n" + golden + "\n  ]") ? 0 : 1;
}

// Each file's picture as the plug-in's lines give it; a file the plug-in
// refuses is listed with no picture (width and height 0).
int exportFiles(const std::string& dir, const std::vector<std::string>& files) {
  std::string list;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fixture::PluginPicture picture = fixture::pluginPicture(files[i]);
    std::string rgba;
    if (picture.width != 0) {
      rgba = dir + "/file-" + std::to_string(i) + ".rgba";
      if (!writeRaw(rgba, picture.rgba)) {
        std::fprintf(stderr, "export_fixtures: cannot write %s\n", rgba.c_str());
        return 1;
      }
    }
    append(list, entry("file-" + std::to_string(i), files[i], picture.width, picture.height, rgba));
  }
  return writeIndex(dir + "/files.json", "  \"files\": [\n" + list + "\n  ]") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--golden") == 0) return exportGolden(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "--files") == 0) {
    return exportFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  }
  if ((argc != 2 && argc != 3) || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: export_fixtures DIR [LARGEST.tst]\n"
                 "       export_fixtures --golden DIR\n"
                 "       export_fixtures --files DIR FILE...\n");
    return 2;
  }
  return exportTable(argv[1], argc == 3 ? argv[2] : nullptr);
}
