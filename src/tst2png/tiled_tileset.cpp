#include "tiled_tileset.h"

namespace tst2png {
namespace {

// `text` fit for an XML attribute's value in double quotes.
std::string attribute(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string tiledTileset(const std::string& name, const std::string& imageFile,
                         const tst::PictureGeometry& geometry) {
  const std::string size = std::to_string(geometry.tileSize);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<tileset version=\"1.8\" name=\"" +
         attribute(name) + "\" tilewidth=\"" + size + "\" tileheight=\"" + size +
         "\" tilecount=\"" + std::to_string(geometry.places()) + "\" columns=\"" +
         std::to_string(geometry.tilesPerStrip()) + "\">\n <image source=\"" +
         attribute(imageFile) + "\" width=\"" + std::to_string(geometry.width) + "\" height=\"" +
         std::to_string(geometry.height) + "\"/>\n</tileset>\n";
}

}  // namespace tst2png
