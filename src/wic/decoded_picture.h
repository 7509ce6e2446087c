// A tileset decoded whole from a COM stream through the core's session, as
// the plug-in's lines: R, G, B in file order and alpha.
#pragma once

#include <objidl.h>

#include <cstdint>
#include <memory>

#include "header_check.h"

namespace wic {

struct DecodedPicture {
  uint32_t width = 0, height = 0;
  std::unique_ptr<uint8_t[]> rgba;  // width * 4 bytes a line, no padding
};

// The check of the stream's header, read from where the stream stands; the
// stream is left where it was.
HRESULT peekHeader(IStream* stream, tst::HeaderCheck& check);

// Decodes the stream from its start: S_OK, or WINCODEC_ERR_UNKNOWNIMAGEFORMAT
// for an input shorter than a header, WINCODEC_ERR_BADHEADER for a header
// with a fault, E_OUTOFMEMORY, or the stream's own error.
HRESULT decodePicture(IStream* stream, DecodedPicture& picture);

// The HRESULT for a header's fault (S_OK for none).
HRESULT faultResult(const tst::HeaderCheck& check);

}  // namespace wic
