#include "random_access_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tileset_decoder.h"

namespace tst {
namespace {

// The input front to back from its start, for the header.
class FromTheStart : public ByteSource {
 public:
  explicit FromTheStart(RandomAccessSource& source) : source_(source) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override {
    const std::ptrdiff_t got = source_.readAt(at_, into, size);
    if (got > 0) at_ += got;
    return got;
  }
  const char* failure() const override { return source_.failure(); }

 private:
  RandomAccessSource& source_;
  int64_t at_ = 0;
};

}  // namespace

Status RandomAccessDecoder::readHeader() {
  FromTheStart start(source_);
  Decoder decoder(start);
  const Status status = decoder.readHeader();
  if (status.isOk()) info_ = decoder.info();
  return status;
}

Status RandomAccessDecoder::read(int64_t index, std::size_t& available) {
  held_ = -1;
  const PictureGeometry& g = info_.geometry;
  if (!strip_) {
    try {
      strip_.emplace(g, order_);
    } catch (const std::bad_alloc&) {
      return Status::outOfMemory(g.width, g.height);
    }
  }
  available = g.stripBytesHeld(index, inputSize_);
  const int64_t offset = g.stripOffset(index);
  // One read where the source gives all at once; more where it gives less.
  for (std::size_t got = 0; got < available;) {
    const std::ptrdiff_t n =
        source_.readAt(offset + static_cast<int64_t>(got), strip_->raw() + got, available - got);
    if (n < 0) return Status::inputFailed(source_.failure());
    if (n == 0) return Status::inputShrank(inputSize_, offset + static_cast<int64_t>(got));
    got += static_cast<std::size_t>(n);
  }
  return Status::ok();
}

Status RandomAccessDecoder::hold(int64_t index) {
  if (index == held_) return Status::ok();
  std::size_t available = 0;
  Status status = read(index, available);
  if (!status.isOk()) return status;
  try {
    strip_->decode(available);
  } catch (const std::bad_alloc&) {
    return Status::outOfMemory(info_.geometry.width, info_.geometry.height);
  }
  held_ = index;
  return Status::ok();
}

Status RandomAccessDecoder::copyRect(int32_t left, int32_t top, int32_t width, int32_t rows,
                                     uint8_t* out, std::size_t stride) {
  // A host asking line by line, in order, is served from the strip held.
  const int32_t tileSize = info_.geometry.tileSize;
  if (rows == 1 && top / tileSize == held_) {
    std::memcpy(out, strip_->line(top % tileSize) + 4 * std::size_t(left),
                4 * static_cast<std::size_t>(width));
    return Status::ok();
  }
  return copyStrips(left, top, width, rows, out, stride);
}

Status RandomAccessDecoder::copyStrips(int32_t left, int32_t top, int32_t width, int32_t rows,
                                       uint8_t* out, std::size_t stride) {
  const PictureGeometry& g = info_.geometry;
  const int64_t tileSize = g.tileSize, first = top, end = int64_t{top} + rows;
  const auto at = [&](int64_t y) { return out + static_cast<std::size_t>(y - first) * stride; };
  for (int64_t strip = first / tileSize; strip * tileSize < end; ++strip) {
    const int64_t stripTop = strip * tileSize, stripEnd = stripTop + tileSize;
    if (width == g.width && stripTop >= first && stripEnd <= end) {
      std::size_t available = 0;
      Status status = read(strip, available);
      if (!status.isOk()) return status;
      strip_->decodeInto(available, at(stripTop), stride);
      continue;
    }
    Status status = hold(strip);
    if (!status.isOk()) return status;
    const std::size_t bytes = 4 * static_cast<std::size_t>(width);
    for (int64_t y = std::max(stripTop, first); y < std::min(stripEnd, end); ++y) {
      std::memcpy(at(y), strip_->line(static_cast<int32_t>(y - stripTop)) + 4 * std::size_t(left),
                  bytes);
    }
  }
  return Status::ok();
}

}  // namespace tst
