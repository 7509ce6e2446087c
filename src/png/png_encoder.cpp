#include "png_encoder.h"

#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace pngwrite {

Compression compressionFor(ColourType type, int level) {
  // Measured on tile art, a few hundred tiles of it (scripts/compare.sh has
  // the inputs). Palette pictures compress best unfiltered; zlib's level 8
  // keeps them under ImageMagick's at half the time of level 9, which saves
  // under 1% more (level 7 is not always under). Truecolour ones do best
  // with the Sub filter alone: smaller than libpng's choice among all five
  // and as fast; past level 6 each 1% costs about half as much time again.
  Compression c{6, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB};
  if (type == ColourType::kPalette) c = {8, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE};
  if (level >= 0) c.level = level;
  return c;
}

PngEncoder::~PngEncoder() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
}

void PngEncoder::onError(png_structp png, png_const_charp message) {
  auto* self = static_cast<PngEncoder*>(png_get_error_ptr(png));
  // A failed write has already left the system's reason.
  if (self->error_.empty()) self->error_ = message;
  png_longjmp(png, 1);
}

void PngEncoder::onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* self = static_cast<PngEncoder*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fwrite(data, 1, length, self->out_) != length) {
    self->error_ = errno != 0 ? std::strerror(errno) : "write error";
    png_error(png, "write error");
  }
}

void PngEncoder::onFlush(png_structp png) {
  auto* self = static_cast<PngEncoder*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fflush(self->out_) != 0) {
    self->error_ = errno != 0 ? std::strerror(errno) : "write error";
    png_error(png, "write error");
  }
}

void PngEncoder::addText(std::string key, std::string value) {
  text_.emplace_back(std::move(key), std::move(value));
}

bool PngEncoder::begin(std::FILE* out, uint32_t width, uint32_t height, ColourCensus& census,
                       int level) {
  return start(out, width, height, &census, level);
}

bool PngEncoder::beginRgba(std::FILE* out, uint32_t width, uint32_t height) {
  return start(out, width, height, nullptr, -1);
}

bool PngEncoder::start(std::FILE* out, uint32_t width, uint32_t height, ColourCensus* census,
                       int level) {
  out_ = out;
  width_ = width;
  // Without a census nothing is known of the colours: every pixel as it is.
  type_ = census != nullptr ? census->colourType() : ColourType::kRgba;
  // Made before the jump point, so that a jump back skips no destructor.
  std::vector<png_color> entries;
  std::vector<png_byte> alphas;
  std::vector<png_text> chunks;
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
  if (png_ != nullptr) info_ = png_create_info_struct(png_);
  if (info_ == nullptr) {
    error_ = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png_))) return false;
  png_set_write_fn(png_, this, onWrite, onFlush);

  const Compression c = compressionFor(type_, level);
  png_set_compression_level(png_, c.level);
  png_set_compression_strategy(png_, c.strategy);
  png_set_compression_mem_level(png_, 9);
  png_set_filter(png_, PNG_FILTER_TYPE_BASE, c.filters);

  int colourType = PNG_COLOR_TYPE_RGB_ALPHA, depth = 8;
  if (type_ == ColourType::kPalette) {
    palette_ = &census->palette();
    const std::vector<uint32_t>& colours = palette_->colours();
    const std::size_t n = colours.size();
    depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    colourType = PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png_, info_, width, height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (uint32_t colour : colours) {
      entries.push_back({static_cast<png_byte>(colour), static_cast<png_byte>(colour >> 8),
                         static_cast<png_byte>(colour >> 16)});
      if (colour >> 24 != 255) alphas.push_back(static_cast<png_byte>(colour >> 24));
    }
    png_set_PLTE(png_, info_, entries.data(), static_cast<int>(entries.size()));
    if (!alphas.empty()) {
      png_set_tRNS(png_, info_, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
  } else {
    colourType = type_ == ColourType::kRgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png_, info_, width, height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type_ == ColourType::kRgbKeyed) {
      const uint32_t key = census->keyColour();
      png_color_16 transparent{};
      transparent.red = static_cast<png_uint_16>(key & 0xFF);
      transparent.green = static_cast<png_uint_16>(key >> 8 & 0xFF);
      transparent.blue = static_cast<png_uint_16>(key >> 16 & 0xFF);
      png_set_tRNS(png_, info_, nullptr, 0, &transparent);
    }
  }
  for (auto& [key, value] : text_) {
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = key.data();
    chunk.text = value.data();
    chunk.text_length = value.size();
    chunks.push_back(chunk);
  }
  if (!chunks.empty()) png_set_text(png_, info_, chunks.data(), static_cast<int>(chunks.size()));
  png_write_info(png_, info_);
  // Palette indices arrive one a byte; libpng packs them to the bit depth.
  if (type_ == ColourType::kPalette && depth < 8) png_set_packing(png_);
  row_.resize(static_cast<std::size_t>(width) * (type_ == ColourType::kPalette ? 1 : 3));
  return true;
}

bool PngEncoder::writeLine(const uint8_t* rgba) {
  if (setjmp(png_jmpbuf(png_))) return false;
  switch (type_) {
    case ColourType::kRgba:
      png_write_row(png_, rgba);
      return true;
    case ColourType::kPalette:
      for (uint32_t x = 0; x < width_; ++x) {
        row_[x] = static_cast<uint8_t>(palette_->find(packPixel(rgba + 4 * x), false));
      }
      break;
    case ColourType::kRgb:
    case ColourType::kRgbKeyed:
      for (uint32_t x = 0; x < width_; ++x) std::memcpy(&row_[3 * x], rgba + 4 * x, 3);
      break;
  }
  png_write_row(png_, row_.data());
  return true;
}

bool PngEncoder::finish() {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_write_end(png_, nullptr);
  png_destroy_write_struct(&png_, &info_);
  return true;
}

}  // namespace pngwrite
