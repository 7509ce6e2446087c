// Writing a picture as PNG, one RGBA line at a time, in the colour type the
// census chose; the lines are turned into palette indices or RGB on the way.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "colour_census.h"

namespace pngwrite {

// How hard zlib works and which line filters libpng may choose from.
struct Compression {
  int level;     // zlib's 0 (none) to 9 (smallest)
  int strategy;  // Z_DEFAULT_STRATEGY, Z_FILTERED, ...
  int filters;   // PNG_FILTER_NONE, PNG_ALL_FILTERS, ...
};

// The settings measured best for the time on tile art, for a colour type;
// `level` (0 to 9, or -1 for the measured one) overrides zlib's level.
Compression compressionFor(ColourType type, int level);

class PngEncoder {
 public:
  PngEncoder() = default;
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // A text chunk the PNG will carry, named `key`: call before begin.
  void addText(std::string key, std::string value);

  // Starts a PNG of the given size on `out`. The census must outlive the
  // encoder. False, with error() set, when it cannot.
  bool begin(std::FILE* out, uint32_t width, uint32_t height, ColourCensus& census, int level);
  // Starts an 8-bit RGBA PNG, for pictures whose colours were not counted.
  bool beginRgba(std::FILE* out, uint32_t width, uint32_t height);
  // Appends the next line: width pixels of R, G, B, A.
  bool writeLine(const uint8_t* rgba);
  bool finish();

  // Why the last call failed: the system's reason for a failed write.
  const std::string& error() const { return error_; }

 private:
  bool start(std::FILE* out, uint32_t width, uint32_t height, ColourCensus* census, int level);
  static void onError(png_structp png, png_const_charp message);
  static void onWarning(png_structp, png_const_charp) {}
  static void onWrite(png_structp png, png_bytep data, png_size_t length);
  static void onFlush(png_structp png);

  std::FILE* out_ = nullptr;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  ColourType type_ = ColourType::kRgba;
  ColourTable* palette_ = nullptr;
  uint32_t width_ = 0;
  std::vector<uint8_t> row_;  // a line turned into the PNG's pixels
  std::vector<std::pair<std::string, std::string>> text_;
  std::string error_;
};

}  // namespace pngwrite
