#include "png_decoder.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace pngread {
namespace {

struct Reading {
  std::FILE* in;
  std::string error;
};

void onError(png_structp png, png_const_charp message) {
  auto* reading = static_cast<Reading*>(png_get_error_ptr(png));
  if (reading->error.empty()) reading->error = std::string("damaged PNG: ") + message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep data, png_size_t length) {
  auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
  errno = 0;
  if (std::fread(data, 1, length, reading->in) == length) return;
  if (std::ferror(reading->in)) {
    reading->error =
        std::string("cannot be read: ") + (errno != 0 ? std::strerror(errno) : "read error");
  } else {
    reading->error = "damaged PNG: the file ends too soon";
  }
  png_error(png, "read failed");
}

// 16-bit lines as 8-bit ones; false at the first value that is no 8-bit
// value widened, with `x` its pixel.
bool narrow(const uint8_t* wide, uint8_t* out, uint32_t width, uint32_t& x) {
  for (uint32_t i = 0; i < 4 * width; ++i) {
    const unsigned value = static_cast<unsigned>(wide[2 * i] << 8 | wide[2 * i + 1]);
    if (value % 257 != 0) {
      x = i / 4;
      return false;
    }
    out[i] = static_cast<uint8_t>(value / 257);
  }
  return true;
}

// Runs `body`, whose libpng calls may jump back here on an error: false then.
template <typename Body>
bool guarded(png_structp png, Body&& body) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  body();
  return true;
}

}  // namespace

bool readPng(std::FILE* in, DecodedPicture& picture, std::string& error) {
  uint8_t signature[8] = {};
  const std::size_t got = std::fread(signature, 1, sizeof signature, in);
  if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    error = std::ferror(in) ? std::string("cannot be read: ") + std::strerror(errno)
                            : "not a PNG: it does not begin with the PNG signature";
    return false;
  }
  Reading reading{in, ""};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "not enough memory to read the PNG";
    return false;
  }
  // Every object lives out here: a jump back out of libpng skips no
  // destructor, and nothing it might clobber belongs to the jump's frame.
  std::vector<uint8_t> wide;
  uint32_t width = 0, height = 0, badX = 0, badY = 0;
  bool badValue = false, outOfMemory = false;
  const bool read = guarded(png, [&] {
    png_set_read_fn(png, &reading, onRead);
    png_set_sig_bytes(png, sizeof signature);
    // Any size libpng accepts: a tileset's picture is up to 116,512 lines.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    // Every kind becomes RGBA, of its own depth.
    png_set_expand(png);  // palettes to RGB, tRNS to alpha, small greys to 8 bits
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS))
      png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const bool sixteen = depth == 16;
    const std::size_t lineBytes = 4 * static_cast<std::size_t>(width), wideLine = 2 * lineBytes;
    try {
      picture.rgba.resize(lineBytes * height);
      if (sixteen) wide.resize(wideLine * (passes > 1 ? height : 1));
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      return;
    }
    for (int pass = 0; pass < passes; ++pass) {
      for (uint32_t y = 0; y < height && !badValue; ++y) {
        // 16-bit lines are narrowed as they come; interlaced ones once whole.
        uint8_t* line =
            !sixteen ? &picture.rgba[y * lineBytes] : &wide[passes > 1 ? y * wideLine : 0];
        png_read_row(png, line, nullptr);
        if (sixteen && passes == 1 && !narrow(line, &picture.rgba[y * lineBytes], width, badX))
          badValue = true, badY = y;
      }
    }
    for (uint32_t y = 0; sixteen && passes > 1 && y < height && !badValue; ++y) {
      if (!narrow(&wide[y * wideLine], &picture.rgba[y * lineBytes], width, badX))
        badValue = true, badY = y;
    }
    if (badValue) return;
    png_read_end(png, info);
    png_textp chunks = nullptr;
    const int count = png_get_text(png, info, &chunks, nullptr);
    for (int i = 0; i < count; ++i) picture.text[chunks[i].key] = chunks[i].text;
  });
  if (!read) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = reading.error.empty() ? "damaged PNG" : reading.error;
    return false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (outOfMemory) {
    error = "not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) +
            " picture";
    return false;
  }
  if (badValue) {
    error = "the pixel at (" + std::to_string(badX) + ", " + std::to_string(badY) +
            ") has a 16-bit value that is no 8-bit value (a multiple of 257)";
    return false;
  }
  picture.width = width;
  picture.height = height;
  return true;
}

}  // namespace pngread
