#include "decode_session.h"

#include <cstring>

namespace tst {

uint8_t* DecodeSession::room() {
  if (!checked_) return headerBytes_ + headerGathered_;
  return strip_->raw() + stripGathered_;
}

std::size_t DecodeSession::roomLeft() const {
  if (ended_) return 0;
  if (!checked_) return kHeaderSize - headerGathered_;
  if (!header_.ok() || finished()) return 0;
  return strip_->rawBytes() - stripGathered_;
}

void DecodeSession::advance(std::size_t bytes) {
  if (!checked_) {
    headerGathered_ += bytes;
    if (headerGathered_ == kHeaderSize) checkTheHeader();
  } else {
    stripGathered_ += bytes;
  }
}

void DecodeSession::checkTheHeader() {
  header_ = checkHeader(headerBytes_, headerGathered_);
  if (header_.ok()) strip_.emplace(header_.geometry, keepsLines_);
  checked_ = true;
}

std::size_t DecodeSession::push(const uint8_t* data, std::size_t size) {
  const std::size_t left = roomLeft();
  const std::size_t taken = size < left ? size : left;
  if (taken == 0) return 0;
  std::memcpy(room(), data, taken);
  advance(taken);
  return taken;
}

bool DecodeSession::pull(ByteSource& source) {
  const bool forHeader = !checked_;
  // The header alone when it is due, else the rest of the strip.
  while (roomLeft() > 0 && (!forHeader || !checked_)) {
    const std::ptrdiff_t got = source.read(room(), roomLeft());
    if (got < 0) return false;
    if (got == 0) {
      endInput();
    } else {
      advance(static_cast<std::size_t>(got));
    }
  }
  return true;
}

void DecodeSession::endInput() {
  ended_ = true;
  if (!checked_) checkTheHeader();
}

bool DecodeSession::finished() const {
  return checked_ && header_.ok() && stripIndex_ >= header_.geometry.strips();
}

bool DecodeSession::stripReady() const {
  if (!checked_ || !header_.ok() || finished()) return false;
  return ended_ || stripGathered_ == strip_->rawBytes();
}

void DecodeSession::decodeStripInto(uint8_t* out, std::size_t stride) {
  if (!stripReady()) return;
  strip_->decodeInto(stripGathered_, out, stride);
  stripGathered_ = 0;
  ++stripIndex_;
}

const uint8_t* DecodeSession::decodeStrip() {
  if (!keepsLines_ || !stripReady()) return nullptr;
  const uint8_t* lines = strip_->decode(stripGathered_);
  stripGathered_ = 0;
  ++stripIndex_;
  return lines;
}

}  // namespace tst
