#include "json_line.h"

#include <cstdio>

namespace tst2png {
namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when there is none.
std::size_t utf8Length(const std::string& s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (at + length > s.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string jsonString(const std::string& bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const std::size_t length = utf8Length(bytes, i);
      out += length == 0 ? std::string("\xEF\xBF\xBD") : bytes.substr(i, length);
      i += length == 0 ? 1 : length;
      continue;
    }
    ++i;
  }
  return out + "\"";
}

JsonLine& JsonLine::member(const char* key, const std::string& json) {
  if (!members_.empty()) members_ += ",";
  members_ += jsonString(key) + ":" + json;
  return *this;
}

JsonLine& JsonLine::text(const char* key, const std::string& value) {
  return member(key, jsonString(value));
}

JsonLine& JsonLine::number(const char* key, int64_t value) {
  return member(key, std::to_string(value));
}

JsonLine& JsonLine::boolean(const char* key, bool value) {
  return member(key, value ? "true" : "false");
}

}  // namespace tst2png
