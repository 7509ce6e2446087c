#include "golden_files.h"

#include <algorithm>
#include <filesystem>

#if !defined(GOLDEN_DIR)
#error "GOLDEN_DIR names tests/golden"
#endif

namespace fixture {

const std::vector<GoldenPair>& goldenPairs() {
  static const std::vector<GoldenPair> pairs = [] {
    std::vector<GoldenPair> found;
    for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR)) {
      if (entry.path().extension() != ".tst") continue;
      std::filesystem::path png = entry.path();
      png.replace_extension(".png");
      found.push_back({entry.path().stem().string(), entry.path().string(), readPng(png.string())});
    }
    std::sort(found.begin(), found.end(),
              [](const GoldenPair& a, const GoldenPair& b) { return a.name < b.name; });
    return found;
  }();
  return pairs;
}

void PrintTo(const GoldenPair& pair, std::ostream* out) {
  *out << pair.name;
}

std::string goldenTestName(const GoldenPair& pair) {
  std::string name = pair.name;
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name;
}

}  // namespace fixture
