// The committed golden pairs in tests/golden/: small tilesets and PNGs of
// the pictures they must give. The PNGs were checked once and are never
// remade from the decoder, so a change to the decoder and to the tests'
// model together still shows.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "programs.h"

namespace fixture {

struct GoldenPair {
  std::string name;     // letters, digits and dashes
  std::string tileset;  // path of the .tst
  DecodedPng picture;   // the .png beside it, as 8-bit RGBA
};

const std::vector<GoldenPair>& goldenPairs();
void PrintTo(const GoldenPair& pair, std::ostream* out);

// A test name for a pair: its name without dashes.
std::string goldenTestName(const GoldenPair& pair);

// The same as a parameterised test's name generator.
struct NameGoldenTest {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return goldenTestName(info.param);
  }
};

}  // namespace fixture
