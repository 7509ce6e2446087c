#include "png_decoder.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

namespace pngread {
namespace {

// The signature, then the first chunk's length and type and the 13 bytes of
// IHDR: what the size is checked from before libpng sees the file.
constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kHeadBytes = kSignatureBytes + 8 + 13;

// Chunks that say how to show colours, or nothing of the pixels: an exact
// reader has no use for them, so libpng skips them unread.
constexpr png_byte kSkipped[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
    "sPLT\0sRGB\0tIME";

struct Reading {
  std::FILE* in;
  const uint8_t* ahead;  // bytes read before libpng started, served first
  std::size_t aheadSize;
  std::string error;
};

uint32_t bigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// libpng's words, or ours where a limit of this reader was met.
std::string damage(png_structp png, const std::string& message) {
  const auto endsWith = [&message](const std::string& end) {
    return message.size() >= end.size() &&
           message.compare(message.size() - end.size(), end.size(), end) == 0;
  };
  if (endsWith("chunk data is too large")) {
    const uint32_t type = png_get_io_chunk_type(png);
    const char name[5] = {static_cast<char>(type >> 24), static_cast<char>(type >> 16),
                          static_cast<char>(type >> 8), static_cast<char>(type), '\0'};
    return std::string("its ") + name + " chunk holds more than the " +
           std::to_string(kLargestChunk) + " bytes read of a chunk other than the picture's";
  }
  if (endsWith("no space in chunk cache"))
    return "it carries more than " + std::to_string(kMostTextChunks) + " text chunks";
  return message;
}

void onError(png_structp png, png_const_charp message) {
  auto* reading = static_cast<Reading*>(png_get_error_ptr(png));
  if (reading->error.empty()) reading->error = "damaged PNG: " + damage(png, message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep data, png_size_t length) {
  auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
  const std::size_t served = length < reading->aheadSize ? length : reading->aheadSize;
  std::memcpy(data, reading->ahead, served);
  reading->ahead += served;
  reading->aheadSize -= served;
  errno = 0;
  if (std::fread(data + served, 1, length - served, reading->in) == length - served) return;
  if (std::ferror(reading->in)) {
    reading->error =
        std::string("cannot be read: ") + (errno != 0 ? std::strerror(errno) : "read error");
  } else {
    reading->error = "damaged PNG: the file ends too soon";
  }
  png_error(png, "read failed");
}

// What libpng hands over a line, once transformed.
enum class Layout { kIndices, kRgba8, kRgba16 };

struct Palette {
  png_colorp colours = nullptr;
  int size = 0;
  png_bytep alphas = nullptr;  // the tRNS chunk's, for the first alphaCount colours
  int alphaCount = 0;
};

// A pixel that cannot be kept exactly: its place in the line, and why.
struct Fault {
  enum Kind { kNone, kIndexPastPalette, kWideValue } kind = kNone;
  uint32_t at = 0;
  unsigned index = 0;
};

// Turns `count` pixels of a line as libpng hands it into RGBA pixels, the
// first at `out` and each `step` bytes after the one before. Stops at the
// first pixel that cannot be kept exactly.
Fault convertLine(Layout layout, const Palette& palette, const uint8_t* line, uint32_t count,
                  uint8_t* out, std::size_t step) {
  switch (layout) {
    case Layout::kRgba8:
      for (uint32_t i = 0; i < count; ++i, out += step)
        std::memcpy(out, line + 4 * std::size_t{i}, 4);
      break;
    case Layout::kRgba16:
      for (uint32_t i = 0; i < count; ++i, out += step) {
        for (std::size_t c = 0; c < 4; ++c) {
          const uint8_t* wide = line + 8 * std::size_t{i} + 2 * c;
          const unsigned value = static_cast<unsigned>(wide[0] << 8 | wide[1]);
          if (value % 257 != 0) return {Fault::kWideValue, i, 0};
          out[c] = static_cast<uint8_t>(value / 257);
        }
      }
      break;
    case Layout::kIndices:
      for (uint32_t i = 0; i < count; ++i, out += step) {
        const unsigned index = line[i];
        if (index >= static_cast<unsigned>(palette.size))
          return {Fault::kIndexPastPalette, i, index};
        out[0] = palette.colours[index].red;
        out[1] = palette.colours[index].green;
        out[2] = palette.colours[index].blue;
        out[3] = static_cast<int>(index) < palette.alphaCount ? palette.alphas[index] : 255;
      }
      break;
  }
  return {};
}

// Where a pass's pixels lie in the picture: the whole picture for a PNG
// that is not interlaced, else one of Adam7's seven.
struct Pass {
  uint32_t firstX, xShift, firstY, yShift, columns, rows;
};

Pass passOf(bool interlaced, int pass, uint32_t width, uint32_t height) {
  if (!interlaced) return {0, 0, 0, 0, width, height};
  const auto u = [](int value) { return static_cast<uint32_t>(value); };
  return {u(PNG_PASS_START_COL(pass)), u(PNG_PASS_COL_SHIFT(pass)), u(PNG_PASS_START_ROW(pass)),
          u(PNG_PASS_ROW_SHIFT(pass)), PNG_PASS_COLS(width, pass),  PNG_PASS_ROWS(height, pass)};
}

// Runs `body`, whose libpng calls may jump back here on an error: false then.
template <typename Body>
bool guarded(png_structp png, Body&& body) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  body();
  return true;
}

}  // namespace

bool startsLikePng(const uint8_t* bytes, std::size_t size) {
  return size >= kSignatureBytes && png_sig_cmp(bytes, 0, kSignatureBytes) == 0;
}

bool readPng(std::FILE* in, const SizeCheck& check, DecodedPicture& picture, std::string& error) {
  uint8_t head[kHeadBytes] = {};
  errno = 0;
  const std::size_t got = std::fread(head, 1, sizeof head, in);
  if (std::ferror(in)) {
    error = std::string("cannot be read: ") + (errno != 0 ? std::strerror(errno) : "read error");
    return false;
  }
  if (!startsLikePng(head, got)) {
    error = "not a PNG: it does not begin with the PNG signature";
    return false;
  }
  // The size, from the header, before libpng or this reader allocates; a
  // first chunk that is no IHDR is libpng's to refuse.
  if (got == sizeof head && std::memcmp(head + 12, "IHDR", 4) == 0 && check) {
    error = check(bigEndian32(head + 16), bigEndian32(head + 20));
    if (!error.empty()) return false;
  }
  Reading reading{in, head + kSignatureBytes, got - kSignatureBytes, ""};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "not enough memory to read the PNG";
    return false;
  }
  // Every object lives out here: a jump back out of libpng skips no
  // destructor, and nothing it might clobber belongs to the jump's frame.
  std::vector<uint8_t> line;
  Palette palette;
  Fault fault;
  uint32_t width = 0, height = 0, faultY = 0;
  std::string refusal;
  bool outOfMemory = false;
  const bool read = guarded(png, [&] {
    png_set_read_fn(png, &reading, onRead);
    png_set_sig_bytes(png, kSignatureBytes);
    // Sizes are the caller's to limit; chunks other than the picture's are
    // held to what a record and an editor's metadata need, and libpng's
    // "benign" errors, its limits among them, end the reading: on their
    // own, past a limit, they only warn and allocate all the same.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(png, kLargestChunk);
    png_set_chunk_cache_max(png, kMostTextChunks + 2);  // libpng counts from 2 up
    png_set_benign_errors(png, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped,
                                static_cast<int>(sizeof kSkipped / 5));
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (check) refusal = check(width, height);
    if (!refusal.empty()) return;
    const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    Layout layout = depth == 16 ? Layout::kRgba16 : Layout::kRgba8;
    if (type == PNG_COLOR_TYPE_PALETTE) {
      // Indices a byte each, looked up here, so that each is checked.
      layout = Layout::kIndices;
      png_set_packing(png);
      png_get_PLTE(png, info, &palette.colours, &palette.size);
      if (png_get_tRNS(png, info, &palette.alphas, &palette.alphaCount, nullptr) == 0)
        palette.alphaCount = 0;
    } else {
      // Every other kind becomes RGBA, of its own depth.
      png_set_expand(png);  // tRNS to alpha, small greys to 8 bits
      if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
      if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    }
    // Interlaced passes come as they are stored and are placed here, so no
    // second copy of the picture is needed to put them together.
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_read_update_info(png, info);
    // 8-bit RGBA rows, not interlaced, are the picture's own lines: read
    // in place, with nothing to check.
    const bool inPlace = layout == Layout::kRgba8 && !interlaced;
    try {
      picture.rgba.resize(4 * std::size_t{width} * height);
      if (!inPlace) line.resize(png_get_rowbytes(png, info));
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      return;
    }
    const std::size_t lineBytes = 4 * std::size_t{width};
    if (inPlace) {
      for (uint32_t y = 0; y < height; ++y)
        png_read_row(png, &picture.rgba[y * lineBytes], nullptr);
    }
    for (int p = 0; !inPlace && p < (interlaced ? 7 : 1) && fault.kind == Fault::kNone; ++p) {
      const Pass pass = passOf(interlaced, p, width, height);
      if (pass.columns == 0 || pass.rows == 0) continue;  // libpng skips an empty pass too
      for (uint32_t r = 0; r < pass.rows && fault.kind == Fault::kNone; ++r) {
        png_read_row(png, line.data(), nullptr);
        const uint32_t y = pass.firstY + (r << pass.yShift);
        fault = convertLine(layout, palette, line.data(), pass.columns,
                            &picture.rgba[y * lineBytes + 4 * std::size_t{pass.firstX}],
                            std::size_t{4} << pass.xShift);
        fault.at = pass.firstX + (fault.at << pass.xShift);
        faultY = y;
      }
    }
    if (fault.kind != Fault::kNone) return;
    png_read_end(png, info);
    png_textp chunks = nullptr;
    const int count = png_get_text(png, info, &chunks, nullptr);
    for (int i = 0; i < count; ++i) picture.text[chunks[i].key] = chunks[i].text;
  });
  png_destroy_read_struct(&png, &info, nullptr);
  const std::string where =
      "the pixel at (" + std::to_string(fault.at) + ", " + std::to_string(faultY) + ")";
  if (!read) {
    error = reading.error.empty() ? "damaged PNG" : reading.error;
  } else if (!refusal.empty()) {
    error = refusal;
  } else if (outOfMemory) {
    error = "not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) +
            " picture";
  } else if (fault.kind == Fault::kIndexPastPalette) {
    error = "damaged PNG: " + where + " has palette index " + std::to_string(fault.index) +
            ", past the palette's " + std::to_string(palette.size) + " colours";
  } else if (fault.kind == Fault::kWideValue) {
    error = where + " has a 16-bit value that is no 8-bit value (a multiple of 257)";
  } else {
    picture.width = width;
    picture.height = height;
    return true;
  }
  picture.rgba = std::vector<uint8_t>();
  return false;
}

}  // namespace pngread
