#include "tileset_decoder.h"

namespace tst {

using Event = StreamDecoder::Event;

Event Decoder::pull() {
  for (;;) {
    const Event event = stream_.next();
    if (event != Event::kNeedMore) return event;
    const std::ptrdiff_t got = source_.read(stream_.room(), stream_.roomLeft());
    if (got < 0) {
      stream_.fail(Status::inputFailed(source_.failure()));
    } else if (got == 0) {
      stream_.endInput();
    } else {
      stream_.received(static_cast<std::size_t>(got));
    }
  }
}

Status Decoder::readHeader() {
  if (!stream_.pastHeader()) pull();
  return stream_.status();
}

Status Decoder::decodeStrips(const std::function<bool()>& takeStrip) {
  Status status = readHeader();
  if (!status.isOk()) return status;
  for (;;) {
    switch (pull()) {
      case Event::kStrip:
        if (!takeStrip()) {
          stream_.fail(Status::outputFailed());
          return stream_.status();
        }
        break;
      case Event::kDone:
        return Status::ok();
      case Event::kFailed:
        return stream_.status();
      default:
        break;
    }
  }
}

Status Decoder::decodeImage(uint8_t* pixels, std::size_t stride) {
  // Strips are decoded straight into the picture: nothing is left to do.
  stream_.setOutput(pixels, stride);
  return decodeStrips([] { return true; });
}

Status Decoder::decodeRows(const RowSink& sink) {
  return decodeStrips([this, &sink] {
    for (int32_t row = 0; row < stream_.geometry().tileSize; ++row) {
      if (!sink(stream_.stripFirstLine() + row, stream_.stripLine(row))) return false;
    }
    return true;
  });
}

}  // namespace tst
