#include "tile_names.h"

#include <cstdio>

namespace batch {
namespace {
constexpr std::size_t kDigits = 5;
const std::string kSuffix = ".png";
}  // namespace

std::string tileFileName(int32_t index) {
  char name[16];
  std::snprintf(name, sizeof name, "%05d.png", static_cast<int>(index));
  return name;
}

long tileNumber(const std::string& name) {
  if (name.size() < kSuffix.size() ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
    return -2;
  }
  if (name.size() != kDigits + kSuffix.size()) return -1;
  for (std::size_t i = 0; i < kDigits; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
  }
  return std::stol(name.substr(0, kDigits));
}

}  // namespace batch
