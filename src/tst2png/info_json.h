// What `tst2png --info --json` prints for each input: one JSON object a line.
#pragma once

#include <string>

#include "input_facts.h"

namespace tst2png {

// The facts a script wants of the tileset `input`, every one of them the
// core's, in a fixed order.
std::string factsInJson(const std::string& input, const InputFacts& facts);

// Why `input` could not be described.
std::string errorInJson(const std::string& input, const std::string& reason);

}  // namespace tst2png
