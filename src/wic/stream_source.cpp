#include "stream_source.h"

namespace wic {

std::ptrdiff_t StreamSource::read(uint8_t* into, std::size_t size) {
  const ULONG wanted = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
  ULONG got = 0;
  const HRESULT result = stream_->Read(into, wanted, &got);
  if (FAILED(result)) {
    error_ = result;
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t StreamSource::readAt(int64_t offset, uint8_t* into, std::size_t size) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  const HRESULT result = stream_->Seek(to, STREAM_SEEK_SET, nullptr);
  if (FAILED(result)) {
    error_ = result;
    return -1;
  }
  return read(into, size);
}

}  // namespace wic
