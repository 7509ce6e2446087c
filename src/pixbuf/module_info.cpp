// The gdk-pixbuf module's two exported functions: what the format is, and
// where its incremental loading and its saving live.
#include <array>

#include "format.h"
#include "incremental_load.h"
#include "tileset_save.h"

namespace {

// One gdk-pixbuf signature a tile type: the version field and that type,
// any tile count. In the mask ' ' is a byte to match, 'x' any byte and 'z' a
// zero byte (which a C string cannot hold in the prefix itself).
struct Signature {
  char prefix[tst::kHeaderSize + 1];
  char mask[tst::kHeaderSize + 1];
};

constexpr Signature signatureFor(int16_t tileType) {
  Signature s{};
  const auto lo = [](int16_t v) { return static_cast<uint8_t>(v & 0xFF); };
  const auto hi = [](int16_t v) { return static_cast<uint8_t>((v >> 8) & 0xFF); };
  uint8_t bytes[tst::kHeaderSize] = {};
  bytes[tst::kVersionAt] = lo(tst::kTilesetVersion);
  bytes[tst::kVersionAt + 1] = hi(tst::kTilesetVersion);
  bytes[tst::kTileTypeAt] = lo(tileType);
  bytes[tst::kTileTypeAt + 1] = hi(tileType);
  for (std::size_t i = 0; i < tst::kHeaderSize; ++i) {
    const bool count = i == tst::kTileCountAt || i == tst::kTileCountAt + 1;
    s.mask[i] = count ? 'x' : bytes[i] == 0 ? 'z' : ' ';
    s.prefix[i] = count ? 'x' : bytes[i] == 0 ? 'z' : static_cast<char>(bytes[i]);
  }
  return s;
}

constexpr int kTileTypes = tst::kLastTileType - tst::kFirstTileType + 1;

constexpr std::array<Signature, kTileTypes> signatures() {
  std::array<Signature, kTileTypes> all{};
  for (int i = 0; i < kTileTypes; ++i)
    all[i] = signatureFor(static_cast<int16_t>(tst::kFirstTileType + i));
  return all;
}
constexpr std::array<Signature, kTileTypes> kSignatures = signatures();

// gdk-pixbuf's table: one entry a tile type, then the end.
std::array<GdkPixbufModulePattern, kTileTypes + 1> patternTable() {
  std::array<GdkPixbufModulePattern, kTileTypes + 1> table{};
  for (int i = 0; i < kTileTypes; ++i) {
    // gdk-pixbuf only reads these; its fields are not const for old reasons.
    table[i] = {const_cast<char*>(kSignatures[i].prefix), const_cast<char*>(kSignatures[i].mask),
                100};
  }
  return table;
}
const std::array<GdkPixbufModulePattern, kTileTypes + 1> kPatternTable = patternTable();

const gchar* const kMimeTypes[] = {tst::kMimeType, nullptr};
const gchar* const kExtensions[] = {tst::kFileExtension, nullptr};

}  // namespace

extern "C" G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->begin_load = pixbuf::beginLoad;
  module->stop_load = pixbuf::stopLoad;
  module->load_increment = pixbuf::loadIncrement;
  module->save = pixbuf::saveTileset;
  module->save_to_callback = pixbuf::saveTilesetToCallback;
  module->is_save_option_supported = pixbuf::isSaveOptionSupported;
}

extern "C" G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  info->name = const_cast<gchar*>(tst::kFileExtension);
  info->signature = const_cast<GdkPixbufModulePattern*>(kPatternTable.data());
  info->description = const_cast<gchar*>(tst::kFormatLabel);
  info->mime_types = const_cast<gchar**>(kMimeTypes);
  info->extensions = const_cast<gchar**>(kExtensions);
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE | GDK_PIXBUF_FORMAT_WRITABLE;
  info->license = const_cast<gchar*>("MIT");
}
