// One JSON object on a line, its members in the order they are added: what
// `tst2png --info --json` prints for each input.
#pragma once

#include <cstdint>
#include <string>

namespace tst2png {

class JsonLine {
 public:
  JsonLine& text(const char* key, const std::string& value);
  JsonLine& number(const char* key, int64_t value);
  JsonLine& boolean(const char* key, bool value);
  // "{...}" and a newline.
  std::string line() const { return "{" + members_ + "}\n"; }

 private:
  JsonLine& member(const char* key, const std::string& json);
  std::string members_;
};

// `bytes` as a JSON string: quoted, with quotes, backslashes and control
// characters escaped, and each byte that is no part of valid UTF-8 (a file
// name may hold any) as U+FFFD.
std::string jsonString(const std::string& bytes);

}  // namespace tst2png
