#include "png_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "header_check.h"
#include "png_decoder.h"
#include "tileset_encoder.h"

namespace png2tst {

files::FileStream openPng(const std::string& path, std::string& error) {
  files::FileStream file = files::openForReading(path.c_str(), &error);
  if (file == nullptr) {
    error = "cannot be opened: " + error;
    return nullptr;
  }
  // libpng reads a few bytes at a time.
  std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
  uint8_t head[8] = {};
  errno = 0;
  const std::size_t got = std::fread(head, 1, sizeof head, file.get());
  if (std::ferror(file.get()) || !files::seekTo(file.get(), 0)) {
    error = std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO);
    return nullptr;
  }
  if (pngread::startsLikePng(head, got)) return file;
  tst::TilesetInfo info;
  error = tst::checkHeader(head, got, info).isOk()
              ? "is a Brackenfold tileset, not a PNG (tst2png converts tilesets to PNG)"
              : "not a PNG: it does not begin with the PNG signature";
  return nullptr;
}

std::string pictureSizeRefusal(uint32_t width, uint32_t height, int tileType) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width > static_cast<uint32_t>(tst::kMaxWidth) ||
      height > static_cast<uint32_t>(tst::kMaxHeight)) {
    return "the PNG's picture is " + size + " pixels, larger than any tileset's: none is wider " +
           "than " + std::to_string(tst::kMaxWidth) + " or taller than " +
           std::to_string(tst::kMaxHeight);
  }
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  if (tileType != 0) {
    const int32_t tileSize = tst::tileSizeForType(tileType);
    if (!tst::countsThatFit(tileSize, w, h).empty()) return "";
    return tst::describe(tst::Status::sizeFitsNoCount(w, h, tileSize));
  }
  if (tst::chooseTileType(w, h) != 0) return "";
  return tst::describe(tst::Status::sizeFitsNoCount(w, h, tst::kLargeTile)) + ", and " +
         reasonAfterLead(tst::Status::sizeFitsNoCount(w, h, tst::kSmallTile));
}

std::string reasonAfterLead(const tst::Status& status) {
  const std::string sentence = tst::describe(status);
  return sentence.substr(sentence.find(": ") + 2);
}

}  // namespace png2tst
