#include "info_json.h"

#include <nlohmann/json.hpp>

namespace tst2png {
namespace {

using Object = nlohmann::ordered_json;  // members in the order they are given

// Compact, on a line of its own. A file name may hold any bytes: each stretch
// that is no valid UTF-8 becomes U+FFFD rather than an exception.
std::string line(const Object& object) {
  return object.dump(-1, ' ', false, Object::error_handler_t::replace) + "\n";
}

}  // namespace

std::string factsInJson(const std::string& input, const InputFacts& facts) {
  const tst::PictureGeometry& g = facts.info.geometry;
  const tst::TilesetContents contents = tst::contentsOf(g, facts.bytes());
  return line({{"file", input},
               {"width", g.width},
               {"height", g.height},
               {"tile_size", g.tileSize},
               {"tile_type", facts.info.header.tileType},
               {"tile_count", g.tileCount},
               {"bytes", facts.bytes()},
               {"tiles_held", contents.tilesHeld},
               {"extra_bytes", contents.extraBytes},
               {"complete", contents.complete}});
}

std::string errorInJson(const std::string& input, const std::string& reason) {
  return line({{"file", input}, {"error", reason}});
}

}  // namespace tst2png
