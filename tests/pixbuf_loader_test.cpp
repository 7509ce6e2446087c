// The gdk-pixbuf loader as GTK programs meet it: through the real gdk-pixbuf
// library, with a loader cache and MIME database built for the tests
// (GDK_PIXBUF_MODULE_FILE, XDG_DATA_DIRS). The plug-in's lines are the
// picture every load must equal.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gmodule.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "allocation_log.h"
#include "golden_files.h"
#include "header_check.h"
#include "loaded_plugin.h"
#include "programs.h"
#include "tileset_files.h"

#if !defined(PIXBUF_LOADER_PATH) || !defined(PIXBUF_LOADER_CACHE) || !defined(TEST_DATA_DIR)
#error "the loader module, its loader cache and the MIME database's folder are named by the build"
#endif

namespace {

using fixture::Bytes;

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// A format's name; "" for no format.
std::string nameOf(GdkPixbufFormat* format) {
  if (format == nullptr) return "";
  gchar* name = gdk_pixbuf_format_get_name(format);
  std::string copy = name;
  g_free(name);
  return copy;
}

// A pixbuf's pixels as tightly packed RGBA lines.
std::vector<uint8_t> pixelsOf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y)
    out.insert(out.end(), pixels + y * stride, pixels + y * stride + 4 * width);
  return out;
}

void expectThePluginsPicture(GdkPixbuf* pixbuf, const std::string& path, const std::string& what) {
  ASSERT_NE(pixbuf, nullptr) << what;
  const fixture::PluginPicture expected = fixture::pluginPicture(path);
  ASSERT_GT(expected.width, 0) << what;
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), expected.width) << what;
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), expected.height) << what;
  EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4) << what;
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf)) << what;
  EXPECT_EQ(gdk_pixbuf_get_bits_per_sample(pixbuf), 8) << what;
  EXPECT_TRUE(pixelsOf(pixbuf) == expected.rgba) << what << ": differs from the plug-in's lines";
}

// gdk_pixbuf_new_from_file gives the plug-in's picture for `path`.
void expectFileLoadsAsThePlugin(const std::string& path, const std::string& what) {
  GError* error = nullptr;
  Ref<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &error));
  Error owned(error);
  ASSERT_EQ(error, nullptr) << what << ": " << error->message;
  expectThePluginsPicture(pixbuf.get(), path, what);
}

// A GdkPixbufLoader fed in chunks, whose picture is rebuilt only from what
// its area-updated signals announce: a strip never announced stays 0xAB.
struct ChunkedLoad {
  Ref<GdkPixbufLoader> loader;
  std::vector<uint8_t> seen;  // tightly packed RGBA, from the updates alone
  int width = 0, height = 0, prepared = 0;
  bool written = true, closed = false;
  Error error;
};

void onPrepared(GdkPixbufLoader* loader, gpointer data) {
  auto* load = static_cast<ChunkedLoad*>(data);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  load->width = gdk_pixbuf_get_width(pixbuf);
  load->height = gdk_pixbuf_get_height(pixbuf);
  load->seen.assign(static_cast<std::size_t>(load->width) * load->height * 4, 0xAB);
  ++load->prepared;
}

void onUpdated(GdkPixbufLoader* loader, int x, int y, int width, int height, gpointer data) {
  auto* load = static_cast<ChunkedLoad*>(data);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int row = y; row < y + height; ++row) {
    std::memcpy(&load->seen[(static_cast<std::size_t>(row) * load->width + x) * 4],
                pixels + row * stride + x * 4, static_cast<std::size_t>(width) * 4);
  }
}

std::unique_ptr<ChunkedLoad> loadInChunks(const Bytes& file, std::size_t chunk, bool typed) {
  auto load = std::make_unique<ChunkedLoad>();
  GError* error = nullptr;
  load->loader.reset(typed ? gdk_pixbuf_loader_new_with_type("tst", &error)
                           : gdk_pixbuf_loader_new());
  if (!load->loader) {
    load->error.reset(error);
    return load;
  }
  g_signal_connect(load->loader.get(), "area-prepared", G_CALLBACK(onPrepared), load.get());
  g_signal_connect(load->loader.get(), "area-updated", G_CALLBACK(onUpdated), load.get());
  for (std::size_t at = 0; at < file.size() && load->written; at += chunk) {
    const std::size_t size = std::min(chunk, file.size() - at);
    load->written = gdk_pixbuf_loader_write(load->loader.get(), file.data() + at, size, &error);
  }
  if (load->written) {
    load->closed = gdk_pixbuf_loader_close(load->loader.get(), &error);
  } else {
    gdk_pixbuf_loader_close(load->loader.get(), nullptr);
  }
  load->error.reset(error);
  return load;
}

class LoaderPictures : public testing::TestWithParam<fixture::NamedTileset> {
 protected:
  fixture::ScratchDir dir_;
};

TEST_P(LoaderPictures, FromAFileEqualThePluginsLines) {
  expectFileLoadsAsThePlugin(dir_.write(GetParam().name + ".tst", GetParam().bytes),
                             "new_from_file");
}

TEST_P(LoaderPictures, InAnyChunkingEqualThePluginsLinesFromTheUpdatesAlone) {
  const Bytes& file = GetParam().bytes;
  const std::string path = dir_.write("p.tst", file);
  const fixture::PluginPicture expected = fixture::pluginPicture(path);
  for (bool typed : {true, false}) {
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{5}, std::size_t{1000}, std::size_t{65536}, file.size()}) {
      const std::string what =
          std::string(typed ? "typed" : "untyped") + " loader, chunks of " + std::to_string(chunk);
      const auto load = loadInChunks(file, chunk, typed);
      ASSERT_TRUE(load->written && load->closed)
          << what << ": " << (load->error ? load->error->message : "no error");
      EXPECT_EQ(load->prepared, 1) << what;
      EXPECT_EQ(load->width, expected.width) << what;
      EXPECT_EQ(load->height, expected.height) << what;
      EXPECT_TRUE(load->seen == expected.rgba) << what << ": the updates differ from the plug-in";
      expectThePluginsPicture(gdk_pixbuf_loader_get_pixbuf(load->loader.get()), path, what);
      EXPECT_EQ(nameOf(gdk_pixbuf_loader_get_format(load->loader.get())), "tst") << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderPictures, testing::ValuesIn(fixture::pictureTable()),
                         [](const testing::TestParamInfo<fixture::NamedTileset>& info) {
                           return info.param.name;
                         });

class LoaderGolden : public testing::TestWithParam<fixture::GoldenPair> {};

TEST_P(LoaderGolden, GivesTheGoldenPicture) {
  const fixture::GoldenPair& golden = GetParam();
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(golden.tileset.c_str(), &error);
  ASSERT_NE(pixbuf, nullptr) << (error != nullptr ? error->message : "");
  EXPECT_EQ(static_cast<uint32_t>(gdk_pixbuf_get_width(pixbuf)), golden.picture.width);
  EXPECT_EQ(static_cast<uint32_t>(gdk_pixbuf_get_height(pixbuf)), golden.picture.height);
  EXPECT_TRUE(pixelsOf(pixbuf) == golden.picture.rgba);
  g_object_unref(pixbuf);
}

INSTANTIATE_TEST_SUITE_P(Golden, LoaderGolden, testing::ValuesIn(fixture::goldenPairs()),
                         fixture::NameGoldenTest());

TEST(LoaderFormat, DescribesTheFormatAndWritesIt) {
  GdkPixbufFormat* tst = nullptr;
  GSList* formats = gdk_pixbuf_get_formats();
  for (GSList* f = formats; f != nullptr; f = f->next) {
    if (nameOf(static_cast<GdkPixbufFormat*>(f->data)) == "tst") {
      tst = static_cast<GdkPixbufFormat*>(f->data);
    }
  }
  g_slist_free(formats);
  ASSERT_NE(tst, nullptr) << "the loader is not in " << g_getenv("GDK_PIXBUF_MODULE_FILE");
  gchar* description = gdk_pixbuf_format_get_description(tst);
  gchar** mimeTypes = gdk_pixbuf_format_get_mime_types(tst);
  gchar** extensions = gdk_pixbuf_format_get_extensions(tst);
  EXPECT_STREQ(description, "Brackenfold Tileset");
  ASSERT_NE(mimeTypes[0], nullptr);
  EXPECT_STREQ(mimeTypes[0], "image/x-brackenfold-tileset");
  EXPECT_EQ(mimeTypes[1], nullptr);
  ASSERT_NE(extensions[0], nullptr);
  EXPECT_STREQ(extensions[0], "tst");
  EXPECT_TRUE(gdk_pixbuf_format_is_writable(tst));
  EXPECT_TRUE(gdk_pixbuf_format_is_save_option_supported(tst, "tile-type"));
  EXPECT_TRUE(gdk_pixbuf_format_is_save_option_supported(tst, "tile-count"));
  EXPECT_FALSE(gdk_pixbuf_format_is_save_option_supported(tst, "quality"));
  g_free(description);
  g_strfreev(mimeTypes);
  g_strfreev(extensions);
}

TEST(LoaderDetection, ByContentWhateverTheName) {
  fixture::ScratchDir dir;
  expectFileLoadsAsThePlugin(dir.write("tiles.dat", fixture::tileset(19, 2)), "named .dat");
}

TEST(LoaderDetection, EveryTileTypeIsATilesetByContentAndATgaIsNot) {
  // Counts whose low byte is 2, 3, 10 or 11 give headers that the system's
  // TGA rules match too; the pixel byte at offset 16 is a TGA depth here.
  for (int16_t type = 1; type <= 6; ++type) {
    for (int16_t count : {1, 2, 3, 10, 11, 258, 32767}) {
      Bytes file = fixture::tileset(count, type, std::min<int>(count, 2));
      file[16] = 32;
      gboolean uncertain = TRUE;
      gchar* guessed = g_content_type_guess(nullptr, file.data(), file.size(), &uncertain);
      gchar* mime = g_content_type_get_mime_type(guessed);
      EXPECT_STREQ(mime, "image/x-brackenfold-tileset") << "type " << type << ", count " << count;
      EXPECT_FALSE(uncertain);
      g_free(mime);
      g_free(guessed);
    }
  }
  // A true-colour TGA with a 20-byte ID: it begins 0x14 0x00 as a tileset does.
  Bytes tga = {20, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  tga.insert(tga.end(), 20, 'i');
  for (int i = 0; i < 4; ++i) tga.insert(tga.end(), {200, 100, 50, 255});
  gchar* guessed = g_content_type_guess(nullptr, tga.data(), tga.size(), nullptr);
  gchar* mime = g_content_type_get_mime_type(guessed);
  EXPECT_STREQ(mime, "image/x-tga");
  g_free(mime);
  g_free(guessed);
  fixture::ScratchDir dir;
  const std::string path = dir.write("picture.tga", tga);
  EXPECT_EQ(nameOf(gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr)), "tga");
}

TEST(LoaderSize, FileInfoAndScaledLoads) {
  fixture::ScratchDir dir;
  const std::string path = dir.write("big.tst", fixture::tileset(2000, 1, 3));
  int width = 0, height = 0;
  EXPECT_EQ(nameOf(gdk_pixbuf_get_file_info(path.c_str(), &width, &height)), "tst");
  EXPECT_EQ(width, 288);
  EXPECT_EQ(height, 223 * 32);

  GError* error = nullptr;
  Ref<GdkPixbuf> scaled(gdk_pixbuf_new_from_file_at_size(path.c_str(), 72, 72, &error));
  Error owned(error);
  ASSERT_NE(scaled, nullptr) << error->message;
  EXPECT_EQ(gdk_pixbuf_get_height(scaled.get()), 72);
  EXPECT_EQ(gdk_pixbuf_get_width(scaled.get()), 3);  // 288 x 7136 keeps its shape
}

TEST(LoaderSize, ALargePictureEqualsThePluginsLines) {
  // Past the size where the loader maps its memory from the system.
  fixture::ScratchDir dir;
  expectFileLoadsAsThePlugin(dir.write("large.tst", fixture::tileset(3000, 1, 40)), "3000 tiles");
}

TEST(LoaderThreads, LoadsOnSeveralThreadsAtOnce) {
  // The loader says it is thread-safe: gdk-pixbuf may load on any thread.
  fixture::ScratchDir dir;
  const auto& table = fixture::pictureTable();
  std::vector<std::string> paths;
  std::vector<std::vector<uint8_t>> expected;
  for (const auto& t : table) {
    paths.push_back(dir.write(t.name + ".tst", t.bytes));
    expected.push_back(fixture::pluginPicture(paths.back()).rgba);
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
          GdkPixbuf* pixbuf =
              gdk_pixbuf_new_from_file(paths[(i + t) % paths.size()].c_str(), nullptr);
          if (pixbuf == nullptr || pixelsOf(pixbuf) != expected[(i + t) % paths.size()]) {
            ++mismatches[t];
          }
          if (pixbuf != nullptr) g_object_unref(pixbuf);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

void askForNothing(GdkPixbufLoader* loader, int, int, gpointer) {
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

TEST(LoaderSize, InformationOnlyStopsCleanly) {
  const Bytes file = fixture::tileset(40, 2);
  Ref<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("tst", nullptr));
  ASSERT_NE(loader, nullptr);
  int prepared = 0;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(askForNothing), nullptr);
  g_signal_connect_swapped(loader.get(), "area-prepared", G_CALLBACK(+[](int* count) { ++*count; }),
                           &prepared);
  GError* error = nullptr;
  EXPECT_TRUE(gdk_pixbuf_loader_write(loader.get(), file.data(), file.size(), &error));
  Error owned(error);
  ASSERT_EQ(error, nullptr) << error->message;
  gdk_pixbuf_loader_close(loader.get(), nullptr);
  EXPECT_EQ(prepared, 0);
  EXPECT_EQ(gdk_pixbuf_loader_get_pixbuf(loader.get()), nullptr);
}

// Saving: a loaded tileset saves back to the file it came from (byte for
// byte when complete), equal to png2tst's bytes for the same picture.
class LoaderSaves : public testing::TestWithParam<fixture::NamedTileset> {};

TEST_P(LoaderSaves, WhatItLoadsBackToTheSameTileset) {
  fixture::ScratchDir dir;
  const std::string path = dir.write("in.tst", GetParam().bytes);
  GError* error = nullptr;
  Ref<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &error));
  ASSERT_NE(pixbuf, nullptr) << error->message;
  EXPECT_EQ(std::atoi(gdk_pixbuf_get_option(pixbuf.get(), "tile-type")), GetParam().tileType);
  const std::string out = dir.path("out.tst");
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf.get(), out.c_str(), "tst", &error, nullptr)) << error->message;
  EXPECT_TRUE(fixture::pluginPicture(out).rgba == fixture::pluginPicture(path).rgba);
  tst::TilesetInfo info;
  if (tst::checkHeader(GetParam().bytes.data(), GetParam().bytes.size(), info).isOk() &&
      GetParam().bytes.size() == static_cast<std::size_t>(info.geometry.completeFileBytes())) {
    EXPECT_TRUE(fixture::readFile(out) == GetParam().bytes) << "not byte for byte";
  }
  // To a buffer, the same bytes.
  gchar* buffer = nullptr;
  gsize size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "tst", &error, nullptr));
  EXPECT_TRUE(Bytes(buffer, buffer + size) == fixture::readFile(out));
  g_free(buffer);
#if defined(PNG2TST_PATH)
  const std::string png = dir.path("in.png");
  ASSERT_EQ(fixture::runCommand(std::string(TST2PNG_PATH) + " -q -o '" + png + "' '" + path + "'",
                                dir.path(""))
                .status,
            0);
  ASSERT_EQ(fixture::runCommand(
                std::string(PNG2TST_PATH) + " -q -o '" + dir.path("p.tst") + "' '" + png + "'",
                dir.path(""))
                .status,
            0);
  EXPECT_TRUE(fixture::readFile(out) == fixture::readFile(dir.path("p.tst")));
#endif
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderSaves, testing::ValuesIn(fixture::pictureTable()),
                         [](const testing::TestParamInfo<fixture::NamedTileset>& info) {
                           return info.param.name;
                         });

TEST(LoaderSave, OptionsPicturesThatNeverWereTilesetsAndRefusals) {
  fixture::ScratchDir dir;
  const Bytes file = fixture::tileset(14, 2);
  const fixture::PluginPicture picture = fixture::pluginPicture(dir.write("t.tst", file));
  // A pixbuf that never was a tileset, opaque and with no alpha channel.
  Ref<GdkPixbuf> rgba(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture.width, picture.height));
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(gdk_pixbuf_get_pixels(rgba.get()) + y * gdk_pixbuf_get_rowstride(rgba.get()),
                &picture.rgba[4 * static_cast<std::size_t>(y) * picture.width],
                4 * static_cast<std::size_t>(picture.width));
  GError* error = nullptr;
  const std::string out = dir.path("out.tst");
  ASSERT_TRUE(gdk_pixbuf_save(rgba.get(), out.c_str(), "tst", &error, "tile-type", "2",
                              "tile-count", "14", nullptr));
  EXPECT_TRUE(fixture::readFile(out) == file);
  Ref<GdkPixbuf> opaque(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 32));
  gdk_pixbuf_fill(opaque.get(), 0x336699FF);
  ASSERT_TRUE(gdk_pixbuf_save(opaque.get(), out.c_str(), "tst", &error, nullptr)) << error->message;
  const fixture::PluginPicture two = fixture::pluginPicture(out);
  EXPECT_EQ(two.width, 64) << "two 32-pixel tiles, as its size says";
  EXPECT_EQ(std::vector<uint8_t>(two.rgba.begin(), two.rgba.begin() + 4),
            (std::vector<uint8_t>{0x33, 0x66, 0x99, 255}));

  struct Case {
    const char* key;
    const char* value;
    std::function<void(GdkPixbuf*)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"tile-type", "9", nullptr, "the option tile-type is \"9\", not a tile type from 1 to 6"},
      {"quality", "9", nullptr,
       "a tileset takes the options tile-type and tile-count, not quality"},
      {"tile-count", "20", nullptr,
       "a 288 x 32 picture is no tileset of 20 tiles of 32 pixels, which is 288 x 96"},
      {"tile-type", "2", [](GdkPixbuf* p) { gdk_pixbuf_get_pixels(p)[4 * 5 + 3] = 7; },
       "the pixel at (5, 0) has alpha 7"},
  };
  for (const Case& c : cases) {
    Ref<GdkPixbuf> copy(gdk_pixbuf_copy(rgba.get()));
    if (c.change) c.change(copy.get());
    error = nullptr;
    EXPECT_FALSE(gdk_pixbuf_save(copy.get(), dir.path("bad.tst").c_str(), "tst", &error, c.key,
                                 c.value, nullptr));
    Error owned(error);
    ASSERT_NE(error, nullptr) << c.reason;
    EXPECT_NE(std::strstr(error->message, c.reason), nullptr) << error->message;
  }
}

// The save options and the pixbuf's own options (as a loaded pixbuf carries
// them, or as its owner set them) by the core's one rule.
// A saver's options (key, value, key, value...) as the two null-ended lists
// gdk_pixbuf_save_to_bufferv and _callbackv take.
class SaveOptions {
 public:
  explicit SaveOptions(const std::vector<const char*>& pairs) {
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      keys_.push_back(const_cast<char*>(pairs[i]));
      values_.push_back(const_cast<char*>(pairs[i + 1]));
    }
    keys_.push_back(nullptr);
    values_.push_back(nullptr);
  }
  char** keys() const { return const_cast<char**>(keys_.data()); }
  char** values() const { return const_cast<char**>(values_.data()); }

 private:
  std::vector<char*> keys_, values_;
};

TEST(LoaderSave, OptionsAndThePixbufsOwnByOneRule) {
  fixture::ScratchDir dir;
  const std::string path = dir.write("t.tst", fixture::tileset(14, 2));
  GError* error = nullptr;
  Ref<GdkPixbuf> loaded(gdk_pixbuf_new_from_file(path.c_str(), &error));
  ASSERT_NE(loaded, nullptr) << error->message;
  struct Case {
    std::vector<const char*> options;  // key, value, ...
    // The pixbuf's own options that replace the loaded ones (null: removed).
    std::vector<std::pair<const char*, const char*>> own;
    std::string outcome;  // the error, or "type T, N tiles"
  };
  const std::string typeRange = ", not a tile type from 1 to 6";
  const std::string countRange = ", not a tile count from 1 to 32767";
  const std::vector<Case> cases = {
      {{}, {}, "type 2, 14 tiles"},
      {{"tile-type", "abc"}, {}, "the option tile-type is \"abc\"" + typeRange},
      {{"tile-type", "1.5"}, {}, "the option tile-type is \"1.5\"" + typeRange},
      {{"tile-count", "-4"}, {}, "the option tile-count is \"-4\"" + countRange},
      {{"tile-count", ""}, {}, "the option tile-count is \"\"" + countRange},
      {{}, {{"tile-type", "9"}}, "the pixbuf's option tile-type is \"9\"" + typeRange},
      {{}, {{"tile-type", "abc"}}, "the pixbuf's option tile-type is \"abc\"" + typeRange},
      {{}, {{"tile-count", "-4"}}, "the pixbuf's option tile-count is \"-4\"" + countRange},
      // What the options override is not read; a count without a type
      // applies to the type given.
      {{"tile-type", "2"}, {{"tile-type", "abc"}, {"tile-count", "17"}}, "type 2, 14 tiles"},
      {{"tile-type", "2"}, {{"tile-type", nullptr}, {"tile-count", "17"}}, "type 2, 17 tiles"},
      {{"tile-count", "16"}, {{"tile-count", "-4"}}, "type 2, 16 tiles"},
      {{"tile-type", "1"}, {}, "type 1, 9 tiles"},
  };
  for (const Case& c : cases) {
    Ref<GdkPixbuf> copy(gdk_pixbuf_copy(loaded.get()));
    ASSERT_TRUE(gdk_pixbuf_copy_options(loaded.get(), copy.get()));
    for (const auto& own : c.own) {
      gdk_pixbuf_remove_option(copy.get(), own.first);
      if (own.second != nullptr) gdk_pixbuf_set_option(copy.get(), own.first, own.second);
    }
    const SaveOptions options(c.options);
    gchar* buffer = nullptr;
    gsize size = 0;
    error = nullptr;
    std::string outcome;
    if (gdk_pixbuf_save_to_bufferv(copy.get(), &buffer, &size, "tst", options.keys(),
                                   options.values(), &error)) {
      const Bytes file(buffer, buffer + size);
      outcome = "type " + std::to_string(file.at(4) | file.at(5) << 8) + ", " +
                std::to_string(file.at(2) | file.at(3) << 8) + " tiles";
      g_free(buffer);
    } else {
      Error owned(error);
      outcome = error != nullptr ? error->message : "no error";
    }
    EXPECT_EQ(outcome, c.outcome) << (c.options.empty() ? "" : c.options[0]);
  }
}

// gdk-pixbuf opens (and empties) a file before it calls a saver, and deletes
// it when the saver fails. Where the application writes instead (a callback,
// a stream), a save refused for what the picture and the options say calls
// it with nothing: an existing file the callback would write survives.
TEST(LoaderSave, ASaveRefusedForThePictureOrTheOptionsWritesNothing) {
  fixture::ScratchDir dir;
  const std::string path = dir.write("t.tst", fixture::tileset(14, 2));
  GError* error = nullptr;
  Ref<GdkPixbuf> loaded(gdk_pixbuf_new_from_file(path.c_str(), &error));
  ASSERT_NE(loaded, nullptr) << error->message;
  const Bytes existing = fixture::tileset(3, 1);
  const std::string target = dir.write("existing.tst", existing);

  struct Target {
    std::string path;
    std::FILE* file = nullptr;
    int calls = 0;
  };
  // Writes into the target in place, emptying it at the first call.
  const GdkPixbufSaveFunc writeInPlace = [](const gchar* bytes, gsize size, GError**,
                                            gpointer data) -> gboolean {
    auto* t = static_cast<Target*>(data);
    if (t->calls++ == 0) t->file = std::fopen(t->path.c_str(), "wb");
    return t->file != nullptr && std::fwrite(bytes, 1, size, t->file) == size;
  };
  struct Case {
    const char* what;
    std::function<GdkPixbuf*(GdkPixbuf*)> picture;  // made from the loaded one
    std::vector<const char*> options;
  };
  const auto copyOf = [](GdkPixbuf* p) {
    GdkPixbuf* copy = gdk_pixbuf_copy(p);
    gdk_pixbuf_copy_options(p, copy);
    return copy;
  };
  const std::vector<Case> cases = {
      {"an unknown option", copyOf, {"quality", "9"}},
      {"an option that is no tile type", copyOf, {"tile-type", "abc"}},
      {"a count that lays out another size", copyOf, {"tile-count", "30"}},
      {"the pixbuf's own option",
       [&](GdkPixbuf* p) {
         GdkPixbuf* copy = copyOf(p);
         gdk_pixbuf_remove_option(copy, "tile-type");
         gdk_pixbuf_set_option(copy, "tile-type", "9");
         return copy;
       },
       {}},
      {"a pixel half transparent",
       [&](GdkPixbuf* p) {
         GdkPixbuf* copy = copyOf(p);
         gdk_pixbuf_get_pixels(copy)[4 * 40 + 3] = 100;
         return copy;
       },
       {}},
      {"a size no tileset has",
       [](GdkPixbuf*) { return gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 100, 30); },
       {}},
  };
  for (const Case& c : cases) {
    Ref<GdkPixbuf> picture(c.picture(loaded.get()));
    const SaveOptions options(c.options);
    Target t{target};
    error = nullptr;
    EXPECT_FALSE(gdk_pixbuf_save_to_callbackv(picture.get(), writeInPlace, &t, "tst",
                                              options.keys(), options.values(), &error))
        << c.what;
    Error owned(error);
    EXPECT_NE(error, nullptr) << c.what;
    if (t.file != nullptr) std::fclose(t.file);
    EXPECT_EQ(t.calls, 0) << c.what << ": the callback was called";
    EXPECT_TRUE(fixture::readFile(target) == existing) << c.what << ": the file changed";
  }
  // gdk_pixbuf_save itself, as docs/gtk-gnome.md says, deletes the file it
  // opened when the saver fails: the reason the saver refuses first.
  Ref<GdkPixbuf> odd(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 100, 30));
  error = nullptr;
  EXPECT_FALSE(gdk_pixbuf_save(odd.get(), target.c_str(), "tst", &error, nullptr));
  Error owned(error);
  EXPECT_FALSE(g_file_test(target.c_str(), G_FILE_TEST_EXISTS)) << "gdk-pixbuf kept the file";
}

// Out of memory while a load or a save fails (the sentence takes memory)
// is reported as an error: the program that loads goes on.
TEST(LoaderModule, NoMemoryForTheReasonEndsNoProgram) {
  fixture::failAllocations(true);
  const bool served = fixture::allocationsServed();
  fixture::failAllocations(false);
  if (served) GTEST_SKIP() << "this program's operator new is not the one in use (valgrind's is)";
  const Bytes bad = fixture::header(19, 3, 1);
  Ref<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("tst", nullptr));
  ASSERT_NE(loader, nullptr);
  Ref<GdkPixbuf> odd(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 100, 30));
  gdk_pixbuf_fill(odd.get(), 0xFF);
  GError* loadError = nullptr;
  GError* saveError = nullptr;
  GError* optionError = nullptr;
  gchar* buffer = nullptr;
  gsize size = 0;
  fixture::failAllocations(true);
  const gboolean written =
      gdk_pixbuf_loader_write(loader.get(), bad.data(), bad.size(), &loadError);
  const gboolean saved =
      gdk_pixbuf_save_to_buffer(odd.get(), &buffer, &size, "tst", &saveError, nullptr);
  const gboolean optioned = gdk_pixbuf_save_to_buffer(odd.get(), &buffer, &size, "tst",
                                                      &optionError, "tile-type", "abc", nullptr);
  fixture::failAllocations(false);
  Error owned[] = {Error(loadError), Error(saveError), Error(optionError)};
  gdk_pixbuf_loader_close(loader.get(), nullptr);
  EXPECT_FALSE(written);
  ASSERT_NE(loadError, nullptr);
  EXPECT_TRUE(g_error_matches(loadError, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE))
      << loadError->message;
  EXPECT_FALSE(saved);
  ASSERT_NE(saveError, nullptr);
  EXPECT_FALSE(optioned);
  ASSERT_NE(optionError, nullptr);
  EXPECT_TRUE(g_error_matches(optionError, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY))
      << optionError->message;
}

class LoaderRefuses : public testing::TestWithParam<fixture::MalformedTileset> {};

TEST_P(LoaderRefuses, WithAnErrorThatSaysWhy) {
  const fixture::MalformedTileset& c = GetParam();
  fixture::ScratchDir dir;
  const std::string path = dir.write("bad.tst", c.bytes);
  GError* error = nullptr;
  Ref<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &error));
  Error owned(error);
  EXPECT_EQ(pixbuf, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::strstr(error->message, c.reason.c_str()), nullptr) << error->message;

  for (std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
    const auto load = loadInChunks(c.bytes, chunk, true);
    EXPECT_FALSE(load->written && load->closed) << "chunks of " << chunk;
    ASSERT_NE(load->error, nullptr) << "chunks of " << chunk;
    EXPECT_NE(std::strstr(load->error->message, c.reason.c_str()), nullptr) << load->error->message;
    EXPECT_EQ(load->prepared, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderRefuses, testing::ValuesIn(fixture::malformedTable()),
                         [](const testing::TestParamInfo<fixture::MalformedTileset>& info) {
                           return info.param.name;
                         });

// The module itself, loaded as gdk-pixbuf loads it, called with no callbacks
// and no error location: nothing may crash.
TEST(LoaderModule, NullCallbacksAndNullErrorsAreSafe) {
  GModule* module = g_module_open(PIXBUF_LOADER_PATH, G_MODULE_BIND_LOCAL);
  ASSERT_NE(module, nullptr) << g_module_error();
  gpointer fillVtable = nullptr;
  ASSERT_TRUE(g_module_symbol(module, "fill_vtable", &fillVtable));
  GdkPixbufModule vtable{};
  reinterpret_cast<void (*)(GdkPixbufModule*)>(fillVtable)(&vtable);
  ASSERT_NE(vtable.begin_load, nullptr);
  ASSERT_NE(vtable.save, nullptr);
  {
    // A picture no tileset lays out, saved with no error location.
    Ref<GdkPixbuf> odd(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 3, 3));
    gdk_pixbuf_fill(odd.get(), 0);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    EXPECT_FALSE(vtable.save(sink, odd.get(), nullptr, nullptr, nullptr));
    std::fclose(sink);
  }

  const Bytes good = fixture::tileset(12, 2, 5);
  const Bytes bad = fixture::header(20, 3, 9);
  for (const Bytes* file : {&good, &bad}) {
    for (std::size_t split : {std::size_t{0}, std::size_t{3}, std::size_t{777}}) {
      gpointer context = vtable.begin_load(nullptr, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(context, nullptr);
      const std::size_t first = std::min(split, file->size());
      vtable.load_increment(context, file->data(), static_cast<guint>(first), nullptr);
      vtable.load_increment(context, file->data() + first, static_cast<guint>(file->size() - first),
                            nullptr);
      EXPECT_EQ(vtable.stop_load(context, nullptr), file == &good ? TRUE : FALSE);
    }
  }
  g_module_close(module);
}

}  // namespace

// The build's loader cache and MIME database stand in for the system's;
// gdk-pixbuf and GIO read them once, at their first use, so they are set
// before any test. With --system the tests meet the loader and the MIME
// type as installed, through the system's own configuration.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const bool system = argc > 1 && std::string(argv[1]) == "--system";
  if (!system) {
    g_setenv("GDK_PIXBUF_MODULE_FILE", PIXBUF_LOADER_CACHE, TRUE);
    g_setenv("XDG_DATA_DIRS", TEST_DATA_DIR ":/usr/local/share:/usr/share", TRUE);
    g_setenv("XDG_DATA_HOME", TEST_DATA_DIR "-home", TRUE);
  }
  return RUN_ALL_TESTS();
}
