// How fast a host gets a tileset's lines, against the floor (reading the file
// in strip-sized chunks and copying each line's bytes out) and against a
// peer decoder (stb_image loading the same picture from an uncompressed PPM).
#include <benchmark/benchmark.h>
#include <brackenfold/tileset.h>
#include <stb_image.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "memory_source.h"
#include "plugin_host.h"
#include "tileset_decoder.h"
#include "tileset_encoder.h"

#if defined(PIXBUF_LOADER_PATH)
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmodule.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int16_t kLargestTileCount = 32767;

// The benchmark's inputs, made once in a temporary directory.
struct Inputs {
  std::unique_ptr<host::Plugin> plugin;
  fs::path dir;
  std::string tileset32, tileset16, ppm32, png32;

  Inputs() {
    std::string error;
    plugin = host::Plugin::load(BRACKENFOLD_PLUGIN_PATH, error);
    if (!plugin) throw std::runtime_error(error);
    dir = fs::temp_directory_path() / ("tst-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    tileset32 = writeTileset("largest-32.tst", 1);
    tileset16 = writeTileset("largest-16.tst", 2);
    ppm32 = writePpm("largest-32.ppm", tileset32);
#if defined(PIXBUF_LOADER_PATH)
    png32 = (dir / "largest-32.png").string();
    const std::string convert =
        std::string(TST2PNG_PATH) + " -o '" + png32 + "' '" + tileset32 + "'";
    if (std::system((convert + " >/dev/null").c_str()) != 0)
      throw std::runtime_error(convert + " failed");
#endif
  }
  ~Inputs() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  std::string writeTileset(const std::string& name, int16_t type) const {
    const std::size_t edge = type == 1 ? 32 : 16;
    std::vector<uint8_t> bytes = {20, 0, 0xFF, 0x7F, static_cast<uint8_t>(type), 0};
    bytes.resize(6 + 3 * edge * edge * kLargestTileCount);
    std::mt19937 random(42);
    for (std::size_t i = 6; i < bytes.size(); i += 3) {
      const bool key = random() % 8 == 0;  // an eighth of the pixels transparent
      const uint32_t colour = random();
      bytes[i] = key ? 0 : static_cast<uint8_t>(colour);
      bytes[i + 1] = key ? 1 : static_cast<uint8_t>(colour >> 8);
      bytes[i + 2] = key ? 2 : static_cast<uint8_t>(colour >> 16);
    }
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The same picture as the plug-in delivers it, colour bytes only, as PPM.
  std::string writePpm(const std::string& name, const std::string& tileset) const {
    const host::EntryPoints& api = plugin->api();
    PictureHandle* handle = api.loadInit(tileset.c_str());
    int32_t type, width, height, dpi, bpp, bpl, cmap;
    api.loadGetInfo(handle, &type, &width, &height, &dpi, &bpp, &bpl, &cmap, nullptr, 0);
    const std::string path = (dir / name).string();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    std::vector<uint8_t> line(static_cast<std::size_t>(bpl)),
        rgb(3 * static_cast<std::size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
      api.loadGetLine(handle, y, line.data());
      for (int32_t x = 0; x < width; ++x) std::memcpy(&rgb[3 * x], &line[4 * x], 3);
      out.write(reinterpret_cast<const char*>(rgb.data()),
                static_cast<std::streamsize>(rgb.size()));
    }
    api.loadExit(handle);
    return path;
  }
};

const Inputs& inputs() {
  static const Inputs made;
  return made;
}

const std::string& tilesetFor(const benchmark::State& state) {
  return state.range(0) == 32 ? inputs().tileset32 : inputs().tileset16;
}

// A fresh picture's memory, mapped as the gdk-pixbuf loader maps its own
// (zeroed by the system, huge pages offered), or null.
uint8_t* mapPicture(std::size_t bytes) {
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  madvise(mapped, bytes, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(mapped);
}

// A host's full decode: Init, GetInfo, every line in ascending order, Exit.
// With a second argument of 1 the host keeps the picture: each line goes
// into memory fresh for every picture, as any front end that hands over a
// whole picture (the gdk-pixbuf loader, the Qt plug-in) must fill.
void BM_Decode(benchmark::State& state) {
  const host::EntryPoints& api = inputs().plugin->api();
  const std::string& path = tilesetFor(state);
  const bool keep = state.range(1) != 0;
  std::vector<uint8_t> line(4 * 288);
  int64_t pixels = 0;
  for (auto _ : state) {
    PictureHandle* handle = api.loadInit(path.c_str());
    int32_t type, width, height, dpi, bpp, bpl, cmap;
    if (handle == nullptr ||
        api.loadGetInfo(handle, &type, &width, &height, &dpi, &bpp, &bpl, &cmap, nullptr, 0) != 1) {
      state.SkipWithError("the plug-in cannot read the benchmark's tileset");
      break;
    }
    const std::size_t pictureBytes = static_cast<std::size_t>(bpl) * height;
    uint8_t* picture = keep ? mapPicture(pictureBytes) : nullptr;
    if (keep && picture == nullptr) {
      state.SkipWithError("no memory for the picture");
      break;
    }
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* out = keep ? picture + static_cast<std::size_t>(y) * bpl : line.data();
      api.loadGetLine(handle, y, out);
      benchmark::DoNotOptimize(out);
    }
    benchmark::ClobberMemory();
    api.loadExit(handle);
    if (keep) munmap(picture, pictureBytes);
    pixels += static_cast<int64_t>(width) * height;
  }
  state.SetItemsProcessed(pixels);
}

// The floor: the file read once in strip-sized chunks, and each output
// line's width x 4 bytes copied out of its chunk.
void BM_Floor(benchmark::State& state) {
  const std::string& path = tilesetFor(state);
  const std::size_t edge = static_cast<std::size_t>(state.range(0)), width = 288;
  const std::size_t chunkBytes = width * edge * 3;
  std::vector<uint8_t> chunk(chunkBytes + 4 * width), line(4 * width);
  const std::size_t height = (kLargestTileCount + 8) / 9 * edge;
  int64_t pixels = 0;
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::setvbuf(file, nullptr, _IONBF, 0);
    for (std::size_t strip = 0; strip * edge < height; ++strip) {
      std::fseek(file, static_cast<long>(6 + strip * chunkBytes), SEEK_SET);
      benchmark::DoNotOptimize(std::fread(chunk.data(), 1, chunkBytes, file));
      for (std::size_t r = 0; r < edge; ++r) {
        std::memcpy(line.data(), chunk.data() + r * width * 3, 4 * width);
        benchmark::DoNotOptimize(line.data());
      }
    }
    benchmark::ClobberMemory();
    std::fclose(file);
    pixels += static_cast<int64_t>(width * height);
  }
  state.SetItemsProcessed(pixels);
}

// The core's whole-picture calls on the largest tileset, in memory: decoding
// it into a kept picture, and encoding that picture back into a file.
struct InMemory {
  std::vector<uint8_t> file, picture;
  tst::PictureView view{};
  InMemory() {
    std::ifstream in(inputs().tileset32, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    tst::MemorySource source(file.data(), file.size());
    tst::Decoder decoder(source);
    if (!decoder.readHeader().isOk()) throw std::runtime_error("the largest tileset is unreadable");
    const tst::PictureGeometry& g = decoder.geometry();
    picture.resize(g.lineBytes() * static_cast<std::size_t>(g.height));
    if (!decoder.decodeImage(picture.data(), g.lineBytes()).isOk())
      throw std::runtime_error("the largest tileset does not decode");
    view = {picture.data(), g.width, g.height, g.lineBytes()};
  }
};
const InMemory& inMemory() {
  static const InMemory made;
  return made;
}

// Each call makes its result in fresh memory, as a front end must: the
// decode its picture, the encode its file.
void BM_CoreDecode(benchmark::State& state) {
  const InMemory& m = inMemory();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> picture(new uint8_t[m.picture.size()]);
    tst::MemorySource source(m.file.data(), m.file.size());
    tst::Decoder decoder(source);
    if (!decoder.decodeImage(picture.get(), m.view.stride).isOk()) {
      state.SkipWithError("the decode failed");
      break;
    }
    benchmark::DoNotOptimize(picture.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * m.view.width * m.view.height);
}

// The C library's bft_decode_image on the same file into the same fresh
// memory, a decoder made for each picture as a program makes one per file:
// what the library's face costs over the core's call.
void BM_LibraryDecode(benchmark::State& state) {
  const InMemory& m = inMemory();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> picture(new uint8_t[m.picture.size()]);
    bft_decoder* decoder = bft_decoder_new();
    const int error =
        decoder == nullptr ? BFT_ENOMEM : bft_set_buffer(decoder, m.file.data(), m.file.size());
    if (error != BFT_OK || bft_decode_image(decoder, picture.get(), m.picture.size(), m.view.stride,
                                            BFT_RGBA8) != BFT_OK) {
      state.SkipWithError("the library's decode failed");
      bft_decoder_free(decoder);
      break;
    }
    bft_decoder_free(decoder);
    benchmark::DoNotOptimize(picture.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * m.view.width * m.view.height);
}

void BM_CoreEncode(benchmark::State& state) {
  const InMemory& m = inMemory();
  for (auto _ : state) {
    tst::TilesetBytes file;
    if (!tst::encodeTileset(m.view, {1, kLargestTileCount, 0}, file).isOk() ||
        file.size() != m.file.size()) {
      state.SkipWithError("the encode failed");
      break;
    }
    benchmark::DoNotOptimize(file.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * m.view.width * m.view.height);
}

// The peer: stb_image loading the same picture from PPM into RGBA.
void BM_PeerStbImage(benchmark::State& state) {
  int64_t pixels = 0;
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* rgba = stbi_load(inputs().ppm32.c_str(), &width, &height, &channels, 4);
    if (rgba == nullptr) {
      state.SkipWithError("stb_image cannot read the PPM");
      break;
    }
    benchmark::DoNotOptimize(rgba);
    stbi_image_free(rgba);
    pixels += static_cast<int64_t>(width) * height;
  }
  state.SetItemsProcessed(pixels);
}

#if defined(PIXBUF_LOADER_PATH)
// The gdk-pixbuf loader's own decode: its module called as gdk-pixbuf calls
// it, fed the file in the 64 KiB pieces gdk_pixbuf_new_from_file reads.
void BM_PixbufLoaderDecode(benchmark::State& state) {
  GModule* module = g_module_open(PIXBUF_LOADER_PATH, G_MODULE_BIND_LOCAL);
  gpointer fillVtable = nullptr;
  if (module == nullptr || !g_module_symbol(module, "fill_vtable", &fillVtable)) {
    state.SkipWithError("cannot load the gdk-pixbuf loader");
    return;
  }
  GdkPixbufModule vtable{};
  reinterpret_cast<void (*)(GdkPixbufModule*)>(fillVtable)(&vtable);
  std::vector<uint8_t> piece(65536);
  int64_t pixels = 0;
  for (auto _ : state) {
    GdkPixbuf* picture = nullptr;
    const auto keep = [](GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer out) {
      *static_cast<GdkPixbuf**>(out) = GDK_PIXBUF(g_object_ref(pixbuf));
    };
    gpointer context = vtable.begin_load(nullptr, keep, nullptr, &picture, nullptr);
    std::FILE* file = std::fopen(inputs().tileset32.c_str(), "rb");
    std::size_t got = 0;
    while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0)
      vtable.load_increment(context, piece.data(), static_cast<guint>(got), nullptr);
    std::fclose(file);
    if (!vtable.stop_load(context, nullptr) || picture == nullptr) {
      state.SkipWithError("the loader failed");
      break;
    }
    pixels += static_cast<int64_t>(gdk_pixbuf_get_width(picture)) * gdk_pixbuf_get_height(picture);
    g_object_unref(picture);
  }
  g_module_close(module);
  state.SetItemsProcessed(pixels);
}

// What a GTK program pays: gdk_pixbuf_new_from_file on the tileset, and on
// the PNG tst2png made of the same picture.
void BM_PixbufFromFile(benchmark::State& state) {
  const std::string& path = state.range(0) == 0 ? inputs().tileset32 : inputs().png32;
  int64_t pixels = 0;
  for (auto _ : state) {
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (picture == nullptr) {
      state.SkipWithError(error != nullptr ? error->message : "no picture");
      break;
    }
    pixels += static_cast<int64_t>(gdk_pixbuf_get_width(picture)) * gdk_pixbuf_get_height(picture);
    g_object_unref(picture);
  }
  state.SetItemsProcessed(pixels);
  state.SetLabel(state.range(0) == 0 ? "tst" : "png");
}

BENCHMARK(BM_PixbufLoaderDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixbufFromFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK(BM_Decode)
    ->Args({32, 0})
    ->Args({16, 0})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Floor)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerStbImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoreDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoreEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's median time, then prints the ratios asked about.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && medians_.count(run.benchmark_name()) == 0) {
        singles_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    const auto time = [&](const std::string& name) {
      const auto median = medians_.find(name);
      if (median != medians_.end()) return median->second;
      const auto single = singles_.find(name);
      return single != singles_.end() ? single->second : 0.0;
    };
    std::printf("\nRatios (median wall time; the peer decodes the 32-pixel picture):\n");
    for (const char* edge : {"32", "16"}) {
      const double decode = time(std::string("BM_Decode/") + edge + "/0/real_time");
      const double floor = time(std::string("BM_Floor/") + edge + "/real_time");
      if (decode > 0 && floor > 0)
        std::printf("  %s-pixel tiles: decode/floor = %.2f\n", edge, decode / floor);
    }
    const double decode = time("BM_Decode/32/0/real_time");
    const double kept = time("BM_Decode/32/1/real_time");
    const double peer = time("BM_PeerStbImage/real_time");
    if (decode > 0 && peer > 0) std::printf("  peer/decode = %.2f\n", peer / decode);
    const double loader = time("BM_PixbufLoaderDecode/real_time");
    if (decode > 0 && loader > 0)
      std::printf("  gdk-pixbuf loader decode / plug-in decode = %.2f\n", loader / decode);
    if (kept > 0 && loader > 0) {
      std::printf("  gdk-pixbuf loader decode / plug-in decode into a kept picture = %.2f\n",
                  loader / kept);
    }
    const double coreDecode = time("BM_CoreDecode/real_time");
    const double coreEncode = time("BM_CoreEncode/real_time");
    if (coreDecode > 0 && coreEncode > 0)
      std::printf("  core encode / core decode of the largest picture = %.2f\n",
                  coreEncode / coreDecode);
    const double library = time("BM_LibraryDecode/real_time");
    if (coreDecode > 0 && library > 0)
      std::printf("  library bft_decode_image / core decodeImage = %.3f\n", library / coreDecode);
    const double fromTileset = time("BM_PixbufFromFile/0/real_time");
    const double fromPng = time("BM_PixbufFromFile/1/real_time");
    if (fromTileset > 0 && fromPng > 0) {
      std::printf("  gdk_pixbuf_new_from_file: PNG / tileset = %.2f\n", fromPng / fromTileset);
    }
  }

 private:
  std::map<std::string, double> medians_, singles_;
};

}  // namespace

int main(int argc, char** argv) {
#if defined(PIXBUF_LOADER_PATH)
  // The build's loader cache and MIME database, so gdk-pixbuf finds the
  // tileset loader and knows a tileset when it sees one.
  g_setenv("GDK_PIXBUF_MODULE_FILE", PIXBUF_LOADER_CACHE, TRUE);
  g_setenv("XDG_DATA_DIRS", MIME_DATA_DIR ":/usr/local/share:/usr/share", TRUE);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  inputs();  // made before any timing starts
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
