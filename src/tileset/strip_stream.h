// A tileset's picture from its bytes as they arrive, front to back, in pieces
// of any size: each strip is gathered whole, then decoded into lines exactly
// as the plug-in hands them to its host. Front ends that read from a stream
// (a pixbuf loader, a Qt device, a thumbnailer) share it; the picture's
// memory stays theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture_geometry.h"
#include "strip_decoder.h"

namespace tst {

class StripStream {
 public:
  // Allocates one strip's raw buffer (throws std::bad_alloc when memory runs
  // out). The bytes it then takes are those that follow the header.
  explicit StripStream(const PictureGeometry& geometry);

  const PictureGeometry& geometry() const { return geometry_; }

  // The free part of the strip being gathered, for front ends that read
  // straight into it; advance() then counts what they put there.
  uint8_t* room() { return raw_.data() + gathered_; }
  std::size_t roomLeft() const;
  void advance(std::size_t bytes);

  // Copies bytes into the strip being gathered, up to its end, and returns
  // how many it took: none once every strip is decoded, since what follows
  // the picture is never shown.
  std::size_t take(const uint8_t* data, std::size_t size);

  bool stripGathered() const { return !finished() && roomLeft() == 0; }
  bool finished() const { return strip_ >= geometry_.strips(); }
  // First picture line of the strip being gathered (the height once finished).
  int32_t nextLine() const { return strip_ * geometry_.tileSize; }

  // Decodes the strip being gathered, every byte it still lacks taken as the
  // key colour, into tileSize lines `stride` bytes apart from `lines`, and
  // moves on to the next strip. Called for a strip not yet gathered, it shows
  // the file ending there, as the plug-in shows a file that ends early.
  void decodeInto(uint8_t* lines, std::size_t stride);

 private:
  PictureGeometry geometry_;
  DecodePath path_;
  std::vector<uint8_t> raw_;  // one strip, then the decoder's padding
  std::size_t gathered_ = 0;
  int32_t strip_ = 0;
};

}  // namespace tst
