#include "tileset_thumbnail.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "picture_geometry.h"
#include "strip_stream.h"

namespace thumb {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool makeThumbnail(const std::string& path, int32_t longest, Thumbnail& out, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  uint8_t header[tst::kHeaderSize];
  const std::size_t got = std::fread(header, 1, sizeof header, file.get());
  if (got < sizeof header && std::ferror(file.get())) {
    error = std::strerror(errno);
    return false;
  }
  std::string problem;
  const std::optional<tst::PictureGeometry> geometry = tst::describeTileset(header, got, &problem);
  if (!geometry) {
    error = "not a Brackenfold tileset: " + problem;
    return false;
  }

  const Size picture{geometry->width, geometry->height};
  out.size = thumbnailSize(picture, longest);
  AreaScaler scaler(picture, out.size);
  tst::StripStream strips(*geometry);
  std::vector<uint8_t> lines(geometry->lineBytes() * static_cast<std::size_t>(geometry->tileSize));
  bool ended = false;
  while (!strips.finished()) {
    // Straight into the strip being gathered, until it is whole or the file ends.
    while (!ended && strips.roomLeft() > 0) {
      const std::size_t read = std::fread(strips.room(), 1, strips.roomLeft(), file.get());
      strips.advance(read);
      if (read == 0) {
        if (std::ferror(file.get())) {
          error = std::strerror(errno);
          return false;
        }
        ended = true;
      }
    }
    strips.decodeInto(lines.data(), geometry->lineBytes());
    for (int32_t row = 0; row < geometry->tileSize; ++row)
      scaler.addLine(&lines[static_cast<std::size_t>(row) * geometry->lineBytes()]);
  }
  out.rgba = scaler.picture();
  return true;
}

}  // namespace thumb
