#include "decoded_picture.h"

#include <wincodec.h>

#include <new>

#include "decode_session.h"
#include "stream_source.h"

namespace wic {
namespace {

HRESULT rewind(IStream* stream, ULARGE_INTEGER* was) {
  LARGE_INTEGER zero{};
  HRESULT result = stream->Seek(zero, STREAM_SEEK_CUR, was);
  if (SUCCEEDED(result)) result = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return result;
}

}  // namespace

HRESULT faultResult(const tst::HeaderCheck& check) {
  switch (check.fault) {
    case tst::HeaderFault::kNone:
      return S_OK;
    case tst::HeaderFault::kTooShort:
      return WINCODEC_ERR_UNKNOWNIMAGEFORMAT;
    default:
      return WINCODEC_ERR_BADHEADER;
  }
}

HRESULT peekHeader(IStream* stream, tst::HeaderCheck& check) {
  ULARGE_INTEGER was{};
  HRESULT result = rewind(stream, &was);
  if (FAILED(result)) return result;
  StreamSource source(stream);
  try {
    tst::DecodeSession session;  // the header alone is read
    session.pull(source);
    check = session.header();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  LARGE_INTEGER back;
  back.QuadPart = static_cast<LONGLONG>(was.QuadPart);
  result = stream->Seek(back, STREAM_SEEK_SET, nullptr);
  return FAILED(source.error()) ? source.error() : result;
}

HRESULT decodePicture(IStream* stream, DecodedPicture& picture) {
  ULARGE_INTEGER ignored;
  const HRESULT rewound = rewind(stream, &ignored);
  if (FAILED(rewound)) return rewound;
  StreamSource source(stream);
  try {
    tst::DecodeSession session;
    if (!session.pull(source)) return source.error();
    if (session.faulty()) return faultResult(session.header());
    const tst::PictureGeometry& g = session.geometry();
    const std::size_t stride = g.lineBytes();
    picture.width = static_cast<uint32_t>(g.width);
    picture.height = static_cast<uint32_t>(g.height);
    picture.rgba.reset(new uint8_t[stride * static_cast<std::size_t>(g.height)]);
    while (!session.finished()) {
      if (!session.pull(source)) return source.error();
      session.decodeStripInto(&picture.rgba[stride * static_cast<std::size_t>(session.nextLine())],
                              stride);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace wic
