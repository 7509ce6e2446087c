#include "given_setting.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "format.h"

namespace tst {
namespace {

// Past this a number is out of every range here: it grows no further.
constexpr int64_t kHuge = int64_t{1} << 40;

// Whether `text` is a whole decimal number: an optional minus sign, then
// digits and nothing else ("7", "-1", "02"; not "", "+2", " 2", "1.5",
// "0x1"). `value` saturates at kHuge either side.
bool parseWhole(const char* text, std::size_t size, int64_t& value) {
  std::size_t at = 0;
  const bool negative = size > 0 && text[0] == '-';
  if (negative) ++at;
  if (at == size) return false;
  int64_t magnitude = 0;
  for (; at < size; ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > kHuge) magnitude = kHuge;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// The text as a refusal shows it: in quotes, its first 24 bytes, with any
// byte that is not printable ASCII (or is a quote) as '?'.
void showText(const char* text, std::size_t size, char (&shown)[32]) {
  constexpr std::size_t kShown = 24;
  std::size_t out = 0;
  shown[out++] = '"';
  for (std::size_t i = 0; i < size && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    shown[out++] = c >= 0x20 && c < 0x7F && c != '"' ? static_cast<char>(c) : '?';
  }
  if (size > kShown) {
    for (int dot = 0; dot < 3; ++dot) shown[out++] = '.';
  }
  shown[out++] = '"';
  shown[out] = '\0';
}

}  // namespace

GivenSetting GivenSetting::number(int64_t value, const char* where) {
  GivenSetting given;
  given.kind_ = Kind::kNumber;
  given.number_ = value;
  given.where_ = where;
  return given;
}

GivenSetting GivenSetting::text(const char* text, std::size_t size, const char* where) {
  GivenSetting given;
  if (text == nullptr) return given;
  given.kind_ = Kind::kText;
  given.text_ = text;
  given.size_ = size;
  given.where_ = where;
  return given;
}

GivenSetting GivenSetting::text(const char* text, const char* where) {
  return GivenSetting::text(text, text != nullptr ? std::strlen(text) : 0, where);
}

Status GivenSetting::read(int32_t low, int32_t high, bool type, int32_t& out) const {
  out = 0;
  if (kind_ == Kind::kNone) return Status::ok();
  int64_t value = number_;
  const bool whole = kind_ == Kind::kNumber || parseWhole(text_, size_, value);
  if (whole && value >= low && value <= high) {
    out = static_cast<int32_t>(value);
    return Status::ok();
  }
  if (kind_ == Kind::kNumber && where_ == nullptr)
    return type ? Status::noSuchTileType(value) : Status::tileCountRange(value);
  char shown[32];
  if (kind_ == Kind::kText) {
    if (!whole) value = 0;
    showText(text_, size_, shown);
  } else {
    std::snprintf(shown, sizeof shown, "%" PRId64, value);
  }
  return type ? Status::givenTileType(where_, shown, value)
              : Status::givenTileCount(where_, shown, value);
}

Status readTileType(const GivenSetting& given, int32_t& type) {
  return given.read(kFirstTileType, kLastTileType, true, type);
}

Status readTileCount(const GivenSetting& given, int32_t& count) {
  return given.read(kFirstTileCount, kMaxTileCount, false, count);
}

}  // namespace tst
