#include "area_scaler.h"

#include <algorithm>

namespace thumb {

Size thumbnailSize(Size picture, int32_t longest) {
  if (picture.width <= longest && picture.height <= longest) return picture;
  const auto scaled = [longest](int64_t side, int64_t longer) {
    const int64_t rounded = (side * longest + longer / 2) / longer;
    return static_cast<int32_t>(std::max<int64_t>(1, rounded));
  };
  if (picture.width >= picture.height) return {longest, scaled(picture.height, picture.width)};
  return {scaled(picture.width, picture.height), longest};
}

AreaScaler::AreaScaler(Size from, Size to, LineSink sink)
    : from_(from),
      to_(to),
      sink_(std::move(sink)),
      shares_(static_cast<std::size_t>(from.width)),
      line_(static_cast<std::size_t>(to.width) * 4),
      sums_(static_cast<std::size_t>(to.width) * 4),
      scaled_(static_cast<std::size_t>(to.width) * 4) {
  // Source column i spans [i * to.width, (i + 1) * to.width); scaled column
  // x spans [x * from.width, (x + 1) * from.width).
  for (int32_t i = 0; i < from.width; ++i) {
    const int64_t start = static_cast<int64_t>(i) * to.width, end = start + to.width;
    for (int64_t x = start / from.width; x * from.width < end; ++x) {
      const int64_t overlap = std::min(end, (x + 1) * from.width) - std::max(start, x * from.width);
      if (overlap > 0) {
        shares_[i].push_back({static_cast<int32_t>(x), static_cast<uint32_t>(overlap)});
      }
    }
  }
}

bool AreaScaler::addLine(const uint8_t* rgba) {
  if (sourceLine_ >= from_.height) return true;
  std::fill(line_.begin(), line_.end(), 0);
  for (int32_t i = 0; i < from_.width; ++i) {
    const uint8_t* p = rgba + 4 * static_cast<std::size_t>(i);
    const uint64_t alpha = p[3];
    for (const Share& share : shares_[i]) {
      uint64_t* sum = &line_[4 * static_cast<std::size_t>(share.column)];
      sum[0] += p[0] * alpha * share.weight;
      sum[1] += p[1] * alpha * share.weight;
      sum[2] += p[2] * alpha * share.weight;
      sum[3] += alpha * share.weight;
    }
  }
  // Source line y spans [y * to.height, (y + 1) * to.height); scaled line j
  // spans [j * from.height, (j + 1) * from.height). A source line may finish
  // one scaled line and start the next.
  int64_t start = static_cast<int64_t>(sourceLine_) * to_.height;
  const int64_t end = start + to_.height;
  while (start < end && scaledLine_ < to_.height) {
    const int64_t lineEnd = static_cast<int64_t>(scaledLine_ + 1) * from_.height;
    const int64_t overlap = std::min(end, lineEnd) - start;
    for (std::size_t k = 0; k < sums_.size(); ++k) sums_[k] += line_[k] * overlap;
    start += overlap;
    if (start == lineEnd && !emitLine()) return false;
  }
  ++sourceLine_;
  return true;
}

bool AreaScaler::emitLine() {
  // Each scaled pixel covers from.width * from.height units of area.
  const uint64_t area = static_cast<uint64_t>(from_.width) * from_.height;
  uint8_t* out = scaled_.data();
  for (int32_t x = 0; x < to_.width; ++x) {
    const uint64_t* sum = &sums_[4 * static_cast<std::size_t>(x)];
    const uint64_t alphaSum = sum[3];
    for (int k = 0; k < 3; ++k) {
      // Back from alpha-weighted to plain colour, rounded.
      out[4 * x + k] = alphaSum == 0 ? 0 : static_cast<uint8_t>((sum[k] + alphaSum / 2) / alphaSum);
    }
    out[4 * x + 3] = static_cast<uint8_t>((alphaSum + area / 2) / area);
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  ++scaledLine_;
  return sink_(out);
}

}  // namespace thumb
