// The front ends through the programs people use, from Debian's packages:
// Tiled's tmxrasterizer renders a map whose tileset image is a .tst through
// the Qt 5 plug-in, and gdk-pixbuf-thumbnailer makes a thumbnail of one
// through the gdk-pixbuf loader. The plug-in's lines are the oracle.
//   real_programs_tests [--system]   (--system: the installed front ends)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "loaded_plugin.h"
#include "programs.h"
#include "tileset_files.h"

#if !defined(QT5_PLUGIN_FOLDER) || !defined(PIXBUF_LOADER_CACHE) || !defined(TEST_DATA_DIR) || \
    !defined(SAMPLE_TILESET)
#error "the build names the Qt 5 plug-in folder, the loader cache and the MIME database"
#endif

namespace {

bool useInstalled = false;

// Expects `picture` (RGBA) to show the plug-in's pixels at `sourceX`,
// `sourceY` of `plugin` at `x`, `y`, over `width` x `height`: every alpha, and
// the colour of every opaque pixel (a renderer keeps no colour under alpha 0).
void expectSamePixels(const fixture::DecodedPng& picture, int x, int y,
                      const fixture::PluginPicture& plugin, int sourceX, int sourceY, int width,
                      int height, const std::string& what) {
  int wrong = 0;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      const uint8_t* got = &picture.rgba[4 * ((y + dy) * picture.width + x + dx)];
      const uint8_t* want = &plugin.rgba[4 * ((sourceY + dy) * plugin.width + sourceX + dx)];
      const bool same = got[3] == want[3] &&
                        (want[3] == 0 || (got[0] == want[0] && got[1] == want[1] && got[2] == want[2]));
      if (!same) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << what << ": pixels that differ from the plug-in's";
}

class RealPrograms : public testing::Test {
 protected:
  std::string environment(const std::string& variables) const {
    return useInstalled ? "" : variables + " ";
  }
  fixture::ScratchDir dir_;
};

TEST_F(RealPrograms, TiledRendersAMapWhoseTilesetImageIsATileset) {
  const std::string tileset = dir_.write("tiles.tst", fixture::readFile(SAMPLE_TILESET));
  const fixture::PluginPicture plugin = fixture::pluginPicture(tileset);
  ASSERT_EQ(plugin.width, 288);
  const int columns = plugin.width / 32, rows = plugin.height / 32;
  std::ofstream(dir_.path("tiles.tsx"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<tileset version=\"1.8\" name=\"tiles\" tilewidth=\"32\" tileheight=\"32\" tilecount=\""
      << columns * rows << "\" columns=\"" << columns << "\">\n"
      << " <image source=\"tiles.tst\" width=\"" << plugin.width << "\" height=\"" << plugin.height
      << "\"/>\n</tileset>\n";
  // Tile ids from the picture's grid, 1-based; 18 is an empty place.
  const int map[2][3] = {{1, 5, 12}, {14, 18, 2}};
  std::ofstream(dir_.path("map.tmx"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"3\" "
         "height=\"2\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\" nextlayerid=\"2\" "
         "nextobjectid=\"1\">\n"
      << " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n"
      << " <layer id=\"1\" name=\"ground\" width=\"3\" height=\"2\">\n  <data encoding=\"csv\">\n"
      << map[0][0] << "," << map[0][1] << "," << map[0][2] << ",\n"
      << map[1][0] << "," << map[1][1] << "," << map[1][2] << "\n"
      << "</data>\n </layer>\n</map>\n";
  // Qt takes a runtime folder only if it is private (0700); any other it
  // replaces with one of its own in the temporary folder, left there.
  namespace fs = std::filesystem;
  fs::create_directory(dir_.path("runtime"));
  fs::permissions(dir_.path("runtime"), fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory(dir_.path("tmp"));
  const fixture::Outcome r = fixture::runCommand(
      environment("QT_PLUGIN_PATH='" QT5_PLUGIN_FOLDER "'") + "QT_QPA_PLATFORM=offscreen TMPDIR='" +
          dir_.path("tmp") + "' XDG_RUNTIME_DIR='" + dir_.path("runtime") + "' tmxrasterizer '" +
          dir_.path("map.tmx") + "' '" + dir_.path("map.png") + "'",
      dir_.path(""));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_empty(dir_.path("tmp"))) << "tmxrasterizer left files in its temporary folder";
  EXPECT_EQ(r.err.find("runtime directory"), std::string::npos) << r.err;
  const fixture::DecodedPng png = fixture::readPng(dir_.path("map.png"));
  ASSERT_EQ(png.width, 96u);
  ASSERT_EQ(png.height, 64u);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      const int tile = map[row][column] - 1;
      expectSamePixels(png, 32 * column, 32 * row, plugin, 32 * (tile % columns),
                       32 * (tile / columns), 32, 32, "map tile " + std::to_string(tile));
    }
  }
}

TEST_F(RealPrograms, GdkPixbufThumbnailerThumbnailsATileset) {
  const std::string tileset = dir_.write("tiles.tst", fixture::readFile(SAMPLE_TILESET));
  const fixture::PluginPicture plugin = fixture::pluginPicture(tileset);
  const std::string variables = "GDK_PIXBUF_MODULE_FILE='" PIXBUF_LOADER_CACHE
                                "' XDG_DATA_DIRS='" TEST_DATA_DIR ":/usr/share'";
  // At the picture's own size, the thumbnail is the picture.
  fixture::Outcome r = fixture::runCommand(environment(variables) + "gdk-pixbuf-thumbnailer -s " +
                                               std::to_string(plugin.width) + " '" + tileset +
                                               "' '" + dir_.path("same.png") + "'",
                                           dir_.path(""));
  ASSERT_EQ(r.status, 0) << r.err;
  const fixture::DecodedPng same = fixture::readPng(dir_.path("same.png"));
  ASSERT_EQ(same.width, static_cast<uint32_t>(plugin.width));
  ASSERT_EQ(same.height, static_cast<uint32_t>(plugin.height));
  expectSamePixels(same, 0, 0, plugin, 0, 0, plugin.width, plugin.height, "full size");

  r = fixture::runCommand(environment(variables) + "gdk-pixbuf-thumbnailer -s 128 '" + tileset +
                              "' '" + dir_.path("small.png") + "'",
                          dir_.path(""));
  ASSERT_EQ(r.status, 0) << r.err;
  const fixture::DecodedPng small = fixture::readPng(dir_.path("small.png"));
  EXPECT_EQ(small.width, 128u);
  EXPECT_EQ(small.height, 28u);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  useInstalled = argc > 1 && std::string(argv[1]) == "--system";
  return RUN_ALL_TESTS();
}
