// The encoder's calls: a caller's picture made into a tileset by the core's
// saving call, which settles the type and count as every saver does.
#include <brackenfold/tileset.h>

#include "error_codes.h"
#include "tileset_encoder.h"

using bft::Reason;

int bft_encode_with_reason(const void* rgba, int32_t width, int32_t height, size_t stride,
                           const bft_encode_options* options, void** out, size_t* out_size,
                           char* reason, size_t reason_size) noexcept {
  Reason why(reason, reason_size);
  if (out != nullptr) *out = nullptr;
  if (out_size != nullptr) *out_size = 0;
  if (out == nullptr || out_size == nullptr) {
    return why.fail(BFT_EINVAL, "the file's pointer or its size's pointer is null");
  }
  if (rgba == nullptr) return why.fail(BFT_EINVAL, "the picture is a null pointer");
  const bft_encode_options chosen{};
  const bft_encode_options& o = options != nullptr ? *options : chosen;
  for (size_t i = 0; i < sizeof o.reserved / sizeof o.reserved[0]; ++i) {
    if (o.reserved[i] != 0) {
      return why.fail(BFT_EINVAL, "the options' reserved field %zu is %d, not 0", i,
                      static_cast<int>(o.reserved[i]));
    }
  }
  if (o.alpha_cutoff < 0 || o.alpha_cutoff > 255) {
    return why.fail(BFT_EINVAL, "the alpha cutoff is %d, not 0 to 255",
                    static_cast<int>(o.alpha_cutoff));
  }
  const size_t line = width > 0 ? static_cast<size_t>(width) * 4 : 0;
  if (stride == 0) stride = line;
  if (stride < line) {
    return why.fail(BFT_EINVAL, "the stride is %zu bytes, fewer than the %zu of a line", stride,
                    line);
  }
  try {
    tst::SaveRequest request;
    request.tileType = o.tile_type;
    request.tileCount = o.tile_count;
    request.alphaCutoff = o.alpha_cutoff;
    tst::TilesetBytes file;
    const tst::Status status =
        tst::saveTileset({static_cast<const uint8_t*>(rgba), width, height, stride}, request, file);
    if (!status.isOk()) return why.fail(status);
    *out_size = file.size();
    *out = file.release().release();
    return BFT_OK;
  } catch (...) {  // what the library's own code throws is std::bad_alloc alone
    return why.fail(BFT_ENOMEM, "not enough memory to encode it");
  }
}

int bft_encode(const void* rgba, int32_t width, int32_t height, size_t stride,
               const bft_encode_options* options, void** out, size_t* out_size) noexcept {
  return bft_encode_with_reason(rgba, width, height, stride, options, out, out_size, nullptr, 0);
}

void bft_free(void* file) noexcept {
  delete[] static_cast<uint8_t*>(file);
}
