// Decoding one tileset from its bytes in order, front to back, as a series
// of events: the header, checked as soon as it is whole; each strip (one
// picture row of tiles), decoded as soon as its bytes are there; then done.
// Bytes are pushed in pieces of any size as they arrive (gdk-pixbuf, the
// browser), or read into room() by a puller (Decoder). The decoder alone
// decides what the end of the input means: once it has ended, a header it
// cut short is a fault, and every strip byte it did not give is the key
// colour. Bytes past the picture are never looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "header_check.h"
#include "status.h"
#include "strip_buffer.h"

namespace tst {

class StreamDecoder {
 public:
  enum class Event {
    kNeedMore,  // every byte given is taken; more are wanted
    kHeader,    // the header is checked and good: info() holds it
    kStrip,     // a strip is decoded: stripFirstLine() and its lines
    kDone,      // every strip is decoded; nothing more is taken
    kFailed,    // status() says why; nothing more is taken
  };

  explicit StreamDecoder(PixelOrder order = PixelOrder::kRgba) : order_(order) {}

  // Where strips are decoded to: the whole picture, `stride` bytes a line.
  // Without it, each strip goes to the decoder's own lines (stripLine()).
  void setOutput(uint8_t* pixels, std::size_t stride) {
    pixels_ = pixels;
    stride_ = stride;
  }
  // The order of the strips' pixels, for a caller that reads the header
  // before it knows the order it wants. Set before the first strip: the
  // strip buffer keeps the order it was made with.
  void setPixelOrder(PixelOrder order) { order_ = order; }

  // Takes bytes from the front of `data`, as many as come before the next
  // event, which it returns; `taken` says how many.
  Event push(const uint8_t* data, std::size_t size, std::size_t& taken);
  // The input has ended. Returns the next event; call again after each
  // kHeader or kStrip until kDone or kFailed.
  Event finish();

  // The same steps for a caller that reads into the decoder's memory: the
  // next event, kNeedMore while it waits for bytes; where they go and how
  // many it wants now (0 until the pending event is taken); how many came.
  Event next();
  uint8_t* room();
  std::size_t roomLeft() const;
  void received(std::size_t bytes);
  void endInput() { ended_ = true; }
  // Ends the decoding with `status` (a source that failed, say).
  void fail(Status status);

  const Status& status() const { return status_; }
  // Whether the header is settled: checked, or the decoding failed.
  bool pastHeader() const { return stage_ != Stage::kHeader; }
  const TilesetInfo& info() const { return info_; }
  const PictureGeometry& geometry() const { return info_.geometry; }
  // The strip last decoded: its first picture line, and (without an
  // output) its line `row`.
  int32_t stripFirstLine() const { return (stripIndex_ - 1) * info_.geometry.tileSize; }
  const uint8_t* stripLine(int32_t row) const { return strip_->line(row); }

 private:
  enum class Stage { kHeader, kStrips, kDone, kFailed };
  Event decodeStrip();

  PixelOrder order_;
  Stage stage_ = Stage::kHeader;
  bool ended_ = false;
  Status status_;
  uint8_t headerBytes_[kHeaderSize] = {};
  std::size_t headerGathered_ = 0;
  TilesetInfo info_;
  std::optional<StripBuffer> strip_;  // made at the first strip
  std::size_t stripGathered_ = 0;
  int32_t stripIndex_ = 0;  // strips decoded so far
  uint8_t* pixels_ = nullptr;
  std::size_t stride_ = 0;
};

}  // namespace tst
