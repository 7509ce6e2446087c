#include "tileset_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "tileset_writer.h"

namespace fixture {

Bytes header(int16_t version, int16_t tileCount, int16_t tileType) {
  return tilesets::header(version, tileCount, tileType);
}

int tileSizeOf(int16_t tileType) {
  return tilesets::tileSizeOf(tileType);
}

std::size_t pixelOffset(int tileSize, int tile, int x, int y) {
  return tilesets::pixelOffset(tileSize, tile, x, y);
}

Bytes tileset(int16_t tileCount, int16_t tileType, int tilesStored, int seed) {
  const int stored = tilesStored < 0 ? tileCount : tilesStored;
  return tilesets::draw(tileCount, tileType, stored, [seed](int t, int x, int y) {
    // The middle byte is at least 40, so no pixel is the key colour.
    return tilesets::Rgb{static_cast<uint8_t>(t * 7 + seed + 3), static_cast<uint8_t>(x + 40),
                         static_cast<uint8_t>(y + 80 + seed)};
  });
}

Pixel expectedPixel(const Bytes& file, int width, int tileSize, int x, int line) {
  const int tilesPerRow = width / tileSize;
  const int tile = (line / tileSize) * tilesPerRow + x / tileSize;
  const std::size_t at = pixelOffset(tileSize, tile, x % tileSize, line % tileSize);
  Pixel p{};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t pos = at + k;
    p[k] = pos < file.size() ? file[pos] : static_cast<uint8_t>((pos - 6) % 3);
  }
  p[3] = (p[0] == 0 && p[1] == 1 && p[2] == 2) ? 0 : 255;
  return p;
}

const std::vector<NamedTileset>& pictureTable() {
  static const std::vector<NamedTileset> table = [] {
    Bytes cutInPixel = tileset(10, 1);
    cutInPixel.resize(pixelOffset(32, 9, 20, 7) + 1);
    Bytes oneByteShort = tileset(2, 2);
    oneByteShort.pop_back();
    return std::vector<NamedTileset>{
        {"OneTile", 1, tileset(1, 1, 1)},
        {"NineSmallTiles", 2, tileset(9, 2, 9)},
        {"TenTilesSecondRowMostlyPastTheEnd", 1, tileset(10, 1, 10)},
        {"TenTilesExtraTilesInTheFile", 1, tileset(10, 1, 18)},
        {"TenSmallTilesEighteenARow", 2, tileset(10, 2, 10)},
        {"NineteenTiles", 1, tileset(19, 1, 19)},
        {"HeaderPromisesMoreThanTheFileHolds", 1, tileset(30, 1, 4)},
        {"HeaderOnly", 2, tileset(12, 2, 0)},
        {"CutInsideAPixel", 1, cutInPixel},
        {"OneByteShort", 2, oneByteShort},
        {"Type3", 3, tileset(4, 3, 4)},
        {"Type6", 6, tileset(11, 6, 11)},
    };
  }();
  return table;
}

void PrintTo(const NamedTileset& tileset, std::ostream* out) {
  *out << tileset.name;
}

const std::vector<MalformedTileset>& malformedTable() {
  static const std::vector<MalformedTileset> table = [] {
    Bytes version21 = tileset(4, 1);
    version21[0] = 21;
    return std::vector<MalformedTileset>{
        {"ThreeBytes", {20, 0, 1}, "the file holds 3 bytes"},
        {"Version19", header(19, 4, 1), "the version field is 19, not 20"},
        {"Version21WithTiles", version21, "the version field is 21, not 20"},
        {"TileType0", header(20, 4, 0), "the tile type is 0, not 1 to 6"},
        {"TileType7", header(20, 4, 7), "the tile type is 7, not 1 to 6"},
        {"NoTiles", header(20, 0, 1), "the tile count is 0"},
        {"NegativeCount", header(20, -9, 2), "the tile count is -9"},
    };
  }();
  return table;
}

void PrintTo(const MalformedTileset& file, std::ostream* out) {
  *out << file.name;
}

ScratchDir::ScratchDir() {
  std::random_device entropy;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tst-test-" + std::to_string(entropy()));
    if (std::filesystem::create_directory(candidate)) {
      root_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string ScratchDir::path(const std::string& name) const {
  return (std::filesystem::path(root_) / name).string();
}

std::string ScratchDir::write(const std::string& name, const Bytes& bytes) const {
  const std::string full = path(name);
  writeFile(full, bytes);
  return full;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

#if defined(__linux__)
std::size_t openDescriptors() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}
#endif

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fixture
