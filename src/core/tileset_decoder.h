// Decoding a tileset pulled from a ByteSource, the whole job in one call:
// the whole picture into the caller's memory, or line by line into a sink
// (a scaler, a PNG writer, a progress count). Errors come back as one
// Status; running out of memory is one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "byte_source.h"
#include "stream_decoder.h"

namespace tst {

// Takes picture line `y` (the picture's width of four-byte pixels); false
// stops the decoding with kOutputFailed.
using RowSink = std::function<bool(int32_t y, const uint8_t* line)>;

class Decoder {
 public:
  explicit Decoder(ByteSource& source, PixelOrder order = PixelOrder::kRgba)
      : source_(source), stream_(order) {}

  // Reads the header, and only the header: kOk with info() filled, or why
  // the input is no tileset, or why it could not be read.
  Status readHeader();
  const TilesetInfo& info() const { return stream_.info(); }
  const PictureGeometry& geometry() const { return stream_.geometry(); }
  // The pixel order from here on; before the first strip is decoded.
  void setPixelOrder(PixelOrder order) { stream_.setPixelOrder(order); }

  // Decodes the whole picture into `pixels`, height lines `stride` bytes
  // apart (reading the header first, if it is not yet read).
  Status decodeImage(uint8_t* pixels, std::size_t stride);
  // Decodes the picture line by line from the top into `sink`.
  Status decodeRows(const RowSink& sink);

 private:
  // The decoder's next event, reading from the source while it wants bytes.
  StreamDecoder::Event pull();
  // Reads the header if need be, then every strip, each handed to
  // `takeStrip`; false from it ends the decoding with kOutputFailed.
  Status decodeStrips(const std::function<bool()>& takeStrip);

  ByteSource& source_;
  StreamDecoder stream_;
};

}  // namespace tst
