#include "stream_decoder.h"

#include <cstring>
#include <new>

namespace tst {

using Event = StreamDecoder::Event;

void StreamDecoder::fail(Status status) {
  status_ = std::move(status);
  stage_ = Stage::kFailed;
}

Event StreamDecoder::next() {
  switch (stage_) {
    case Stage::kFailed:
      return Event::kFailed;
    case Stage::kDone:
      return Event::kDone;
    case Stage::kHeader:
      if (headerGathered_ < kHeaderSize && !ended_) return Event::kNeedMore;
      status_ = checkHeader(headerBytes_, headerGathered_, info_);
      if (!status_.isOk()) {
        stage_ = Stage::kFailed;
        return Event::kFailed;
      }
      stage_ = Stage::kStrips;
      return Event::kHeader;
    case Stage::kStrips:
      break;
  }
  if (!strip_) {
    try {
      strip_.emplace(info_.geometry, order_);
    } catch (const std::bad_alloc&) {
      fail(Status::outOfMemory(info_.geometry.width, info_.geometry.height));
      return Event::kFailed;
    }
  }
  if (stripGathered_ < strip_->rawBytes() && !ended_) return Event::kNeedMore;
  return decodeStrip();
}

Event StreamDecoder::decodeStrip() {
  const PictureGeometry& g = info_.geometry;
  if (pixels_ != nullptr) {
    strip_->decodeInto(stripGathered_,
                       pixels_ + static_cast<std::size_t>(stripIndex_) *
                                     static_cast<std::size_t>(g.tileSize) * stride_,
                       stride_);
  } else {
    try {
      strip_->decode(stripGathered_);
    } catch (const std::bad_alloc&) {
      fail(Status::outOfMemory(g.width, g.height));
      return Event::kFailed;
    }
  }
  stripGathered_ = 0;
  // What follows the picture is never read.
  if (++stripIndex_ == g.strips()) stage_ = Stage::kDone;
  return Event::kStrip;
}

uint8_t* StreamDecoder::room() {
  if (stage_ == Stage::kHeader) return headerBytes_ + headerGathered_;
  return strip_->raw() + stripGathered_;
}

std::size_t StreamDecoder::roomLeft() const {
  if (ended_) return 0;
  if (stage_ == Stage::kHeader) return kHeaderSize - headerGathered_;
  if (stage_ != Stage::kStrips || !strip_) return 0;
  return strip_->rawBytes() - stripGathered_;
}

void StreamDecoder::received(std::size_t bytes) {
  if (stage_ == Stage::kHeader) {
    headerGathered_ += bytes;
  } else {
    stripGathered_ += bytes;
  }
}

Event StreamDecoder::push(const uint8_t* data, std::size_t size, std::size_t& taken) {
  taken = 0;
  for (;;) {
    const Event event = next();
    if (event != Event::kNeedMore) return event;
    const std::size_t left = roomLeft();
    const std::size_t n = size - taken < left ? size - taken : left;
    if (n == 0) return Event::kNeedMore;
    std::memcpy(room(), data + taken, n);
    received(n);
    taken += n;
  }
}

Event StreamDecoder::finish() {
  endInput();
  return next();
}

}  // namespace tst
