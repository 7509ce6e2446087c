#include "tiled_tileset.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tst2png {
namespace {

// Why XML cannot hold `text` ("" when it can). libc's converter to UTF-32
// takes UTF-8 alone (no overlong forms, surrogates or code points past
// U+10FFFF), and gives the code points that XML 1.0 allows or not.
std::string whyNoXmlText(const std::string& text) {
  const iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1))
    return std::string("cannot be checked: ") + std::strerror(errno);
  std::vector<char> wide(4 * text.size());
  char* in = const_cast<char*>(text.data());  // iconv's type; it reads only
  char* out = wide.data();
  std::size_t inLeft = text.size(), outLeft = wide.size();
  const bool converted =
      iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  if (!converted) return "is not valid UTF-8";
  for (std::size_t at = 0; at + 4 <= wide.size() - outLeft; at += 4) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(wide[at + i]); };
    const uint32_t c = byte(0) | byte(1) << 8 | byte(2) << 16 | uint32_t{byte(3)} << 24;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return "holds a control character";
    if (c == 0xFFFE || c == 0xFFFF) return "holds U+FFFE or U+FFFF";
  }
  return "";
}

// `text`, which XML can hold, fit for an attribute's value in double quotes.
// Tab, line feed and carriage return as references, which keep them where a
// reader would make them spaces.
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
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

bool tiledTileset(const std::string& imageFile, const tst::PictureGeometry& geometry,
                  std::string& text, std::string& error) {
  error = whyNoXmlText(imageFile);
  if (!error.empty()) {
    error = "XML cannot name its image " + imageFile + ", whose name " + error;
    return false;
  }
  // Tiled reads an image's source as a URL when what comes before a colon
  // could be a URL's scheme ("a:b.png"); "./a:b.png" is a path from the
  // folder of the .tsx.
  const std::string source =
      imageFile.find(':') == std::string::npos ? imageFile : "./" + imageFile;
  const std::string name = std::filesystem::path(imageFile).stem().string();
  const std::string size = std::to_string(geometry.tileSize);
  text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tileset version=\"1.8\" name=\"" +
      attribute(name) + "\" tilewidth=\"" + size + "\" tileheight=\"" + size + "\" tilecount=\"" +
      std::to_string(geometry.places()) + "\" columns=\"" +
      std::to_string(geometry.tilesPerStrip()) + "\">\n <image source=\"" + attribute(source) +
      "\" width=\"" + std::to_string(geometry.width) + "\" height=\"" +
      std::to_string(geometry.height) + "\"/>\n</tileset>\n";
  return true;
}

}  // namespace tst2png
