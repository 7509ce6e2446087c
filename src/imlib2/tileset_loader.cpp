// The imlib2 loader, through which feh, sxiv and nsxiv open tilesets. imlib2
// maps the file and offers it to each loader in turn: this one takes a file
// whose header is a tileset's, whatever its name, and decodes it straight
// into imlib2's ARGB words (B, G, R, A bytes on a little-endian machine).
extern "C" {
#include <Imlib2_Loader.h>
}

#include "format.h"
#include "memory_source.h"
#include "tileset_decoder.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "ARGB words are B, G, R, A bytes here");

namespace {

// The one place a status becomes imlib2's answer. What is no tileset is not
// this loader's, so imlib2 may offer it to the next.
int answer(const tst::Status& status) {
  if (status.isOk()) return LOAD_SUCCESS;
  if (status.notATileset()) return LOAD_FAIL;
  if (status.code() == tst::Status::Code::kOutOfMemory) return LOAD_OOM;
  return LOAD_BADIMAGE;
}

int load(ImlibImage* image, int loadData) {
  const ImlibImageFileInfo& file = *image->fi;
  tst::MemorySource source(static_cast<const uint8_t*>(file.fdata),
                           static_cast<std::size_t>(file.fsize));
  tst::Decoder decoder(source, tst::PixelOrder::kBgra);
  const tst::Status header = decoder.readHeader();
  if (!header.isOk()) return answer(header);
  const tst::PictureGeometry& g = decoder.geometry();
  if (!IMAGE_DIMENSIONS_OK(g.width, g.height)) return LOAD_BADIMAGE;  // taller than imlib2 allows
  image->w = g.width;
  image->h = g.height;
  image->has_alpha = 1;
  if (loadData == 0) return LOAD_SUCCESS;
  uint32_t* pixels = __imlib_AllocateData(image);
  if (pixels == nullptr) return LOAD_OOM;
  const int decoded =
      answer(decoder.decodeImage(reinterpret_cast<uint8_t*>(pixels), g.lineBytes()));
  if (decoded == LOAD_SUCCESS && image->lc != nullptr &&
      __imlib_LoadProgressRows(image, 0, image->h) == 0) {
    return LOAD_BREAK;
  }
  return decoded;
}

const char* const kFormats[] = {tst::kFileExtension};

// The record imlib2 looks up by name: its loader ABI, the extensions, the
// calls. Filled by name, since imlib2 versions differ in its other fields.
ImlibLoaderModule describeLoader() {
  ImlibLoaderModule module{};
  module.ldr_version = IMLIB2_LOADER_VERSION;
  module.num_formats = 1;
  module.formats = kFormats;
  module.load = load;
  return module;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const ImlibLoaderModule loader = describeLoader();
