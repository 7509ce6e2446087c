// Reading any PNG that libpng reads (palette, grey, RGB, with or without
// alpha or tRNS, 1 to 16 bits, interlaced or not) as exact 8-bit RGBA: no
// gamma or colour conversion. A 16-bit channel is kept only when it is an
// 8-bit value widened (a multiple of 257), so nothing is rounded on the way;
// a palette index past the palette is a damaged PNG. Its text chunks are
// read too, for the record a tileset's PNG keeps.
//
// Memory is bounded by the picture the caller accepts: the size in the
// header is checked before anything is allocated, then the reader holds the
// picture, one line, and chunks other than the picture's of at most
// kLargestChunk bytes (kMostTextChunks of them kept), so no file, however
// small or crafted, makes it allocate more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pngread {

// The most bytes a chunk other than the picture's may hold: a record needs
// a few, an editor's metadata a few thousand.
constexpr std::size_t kLargestChunk = 64 * 1024;
// The most text chunks a PNG may carry; a record needs two.
constexpr int kMostTextChunks = 32;

struct DecodedPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * 4 bytes a line
  std::map<std::string, std::string> text;
};

// Says whether a picture of width x height may be read: "" when it may,
// else the reason it may not, which the reader returns as its error.
using SizeCheck = std::function<std::string(uint32_t width, uint32_t height)>;

// Whether `bytes` (`size` of them) begin with the PNG signature.
bool startsLikePng(const uint8_t* bytes, std::size_t size);

// Reads the PNG on `in` whole. False with `error` saying why: not a PNG,
// refused by `check` (from the header, before anything is allocated),
// damaged (libpng's words, or the pixel whose palette index is past the
// palette), a 16-bit value that is no 8-bit value (naming the pixel), too
// large for memory, or the system's reason for a failed read.
bool readPng(std::FILE* in, const SizeCheck& check, DecodedPicture& picture, std::string& error);

}  // namespace pngread
