#include "crafted_pngs.h"

#include <zlib.h>

#include <algorithm>

namespace crafted {
namespace {

void put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Zeros compressed as they are made, so a bomb never exists inflated.
Bytes deflatedZeros(std::size_t count) {
  z_stream z{};
  deflateInit(&z, 9);
  const Bytes zeros(1 << 16, 0);
  Bytes out;
  uint8_t buffer[1 << 14];
  std::size_t left = count;
  int flush = Z_NO_FLUSH;
  do {
    if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
      const std::size_t piece = left < zeros.size() ? left : zeros.size();
      z.next_in = const_cast<Bytes::value_type*>(zeros.data());
      z.avail_in = static_cast<uInt>(piece);
      left -= piece;
      if (left == 0) flush = Z_FINISH;
    }
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    deflate(&z, flush);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
  } while (!(flush == Z_FINISH && z.avail_out != 0));
  deflateEnd(&z);
  return out;
}

// A picture of `width` x `height` 1-bit greys with one line of pixel data:
// tiny on disk, whatever its header says.
Bytes tinyGrey(uint32_t width, uint32_t height, uint8_t colourType) {
  std::vector<Bytes> chunks = {chunk("IHDR", headerData(width, height, 1, colourType))};
  if (colourType == 3) chunks.push_back(chunk("PLTE", {0, 0, 0}));
  chunks.push_back(chunk("IDAT", deflated(Bytes(16, 0))));
  chunks.push_back(chunk("IEND", {}));
  return png(chunks);
}

}  // namespace

Bytes chunk(const char* type, const Bytes& data) {
  Bytes out(8 + data.size());
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(data.size() >> (24 - 8 * i));
    out[4 + i] = static_cast<uint8_t>(type[i]);
  }
  std::copy(data.begin(), data.end(), out.begin() + 8);
  const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(),
                          static_cast<uInt>(data.size()));
  put32(out, static_cast<uint32_t>(crc));
  return out;
}

Bytes headerData(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                 uint8_t interlace) {
  Bytes out;
  put32(out, width);
  put32(out, height);
  out.insert(out.end(), {bitDepth, colourType, 0, 0, interlace});
  return out;
}

Bytes png(const std::vector<Bytes>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

Bytes deflated(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
  out.resize(size);
  return out;
}

std::vector<Png> soundPngs() {
  // Lines of `bytes` bytes each, behind a filter byte (0: none; 1: Sub).
  const auto lines = [](int count, int bytes, int filter) {
    Bytes raw;
    for (int y = 0; y < count; ++y) {
      raw.push_back(static_cast<uint8_t>(filter));
      for (int x = 0; x < bytes; ++x) raw.push_back(static_cast<uint8_t>(x * 7 + y * 3));
    }
    return raw;
  };
  Bytes text = {'t', 'i', 'l', 'e', '-', 't', 'y', 'p', 'e', 0, '1'};
  Bytes palette;
  for (int i = 0; i < 16; ++i) palette.insert(palette.end(), {uint8_t(i * 16), uint8_t(i), 200});
  return {
      {"rgba", png({chunk("IHDR", headerData(32, 32, 8, 6)),
                    chunk("IDAT", deflated(lines(32, 128, 1))), chunk("IEND", {})})},
      {"rgba16", png({chunk("IHDR", headerData(16, 16, 16, 6)),
                      chunk("IDAT", deflated(lines(16, 128, 0))), chunk("IEND", {})})},
      {"palette-record", png({chunk("IHDR", headerData(32, 32, 4, 3)), chunk("PLTE", palette),
                              chunk("tRNS", {0, 255, 255}), chunk("tEXt", text),
                              chunk("IDAT", deflated(lines(32, 16, 0))), chunk("IEND", {})})},
      {"grey-interlaced", png({chunk("IHDR", headerData(16, 16, 8, 0, 1)),
                               chunk("IDAT", deflated(Bytes(286, 0))),  // the seven passes
                               chunk("IEND", {})})},
  };
}

std::vector<Png> hostilePngs(std::size_t bombBytes) {
  std::vector<Png> files = {
      {"largest-grey", tinyGrey(2147483647, 2147483647, 0)},
      {"largest-palette", tinyGrey(2147483647, 2147483647, 3)},
      {"square-65535", tinyGrey(65535, 65535, 0)},
      {"one-wide", tinyGrey(1, 2147483647, 0)},
      {"one-high", tinyGrey(2147483647, 1, 0)},
      {"a-line-too-tall", tinyGrey(288, 116513, 0)},
  };
  // A text chunk whose length says 2 GiB, in a file that ends soon after.
  Bytes text = png({chunk("IHDR", headerData(32, 32, 8, 6))});
  put32(text, 0x7FFFFFFF);
  text.insert(text.end(), {'t', 'E', 'X', 't', 'k', 'e', 'y', 0, 'v', 'a', 'l'});
  files.push_back({"text-of-2-gib", text});
  files.push_back({"zlib-bomb", png({chunk("IHDR", headerData(32, 32, 8, 6)),
                                     chunk("IDAT", deflatedZeros(bombBytes)), chunk("IEND", {})})});
  // 32 x 32 pixels of 4 bits on a palette of 4 colours; pixel (3, 5) is 15.
  Bytes lines;
  for (int y = 0; y < 32; ++y) {
    lines.push_back(0);  // no filter
    for (int x = 0; x < 32; x += 2) {
      const int left = y == 5 && x == 2 ? 0 : (x + y) % 4, right = y == 5 && x == 2 ? 15 : 1;
      lines.push_back(static_cast<uint8_t>(left << 4 | right));
    }
  }
  files.push_back(
      {"index-past-palette", png({chunk("IHDR", headerData(32, 32, 4, 3)),
                                  chunk("PLTE", {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}),
                                  chunk("IDAT", deflated(lines)), chunk("IEND", {})})});
  return files;
}

}  // namespace crafted
