// Reading any PNG that libpng reads (palette, grey, RGB, with or without
// alpha or tRNS, 1 to 16 bits) as exact 8-bit RGBA: no gamma or colour
// conversion. A 16-bit channel is kept only when it is an 8-bit value
// widened (a multiple of 257), so nothing is rounded on the way. Its text
// chunks are read too, for the record a tileset's PNG keeps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pngread {

struct DecodedPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * 4 bytes a line
  std::map<std::string, std::string> text;
};

// Reads the PNG on `in` whole. False with `error` saying why: not a PNG,
// damaged (libpng's words), a 16-bit value that is no 8-bit value (naming
// the pixel), too large for memory, or the system's reason for a failed
// read.
bool readPng(std::FILE* in, DecodedPicture& picture, std::string& error);

}  // namespace pngread
