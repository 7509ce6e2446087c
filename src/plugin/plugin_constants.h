// Fixed values of the host interface.
#pragma once

#include <cstdint>

#include "brackenfold_tst.h"
#include "format.h"

namespace zor {

constexpr int32_t kInterfaceVersion = ZOR_INTERFACE_VERSION;
constexpr char kExtension[4] = {'t', 's', 't', '\0'};
static_assert(tst::kFileExtension[0] == kExtension[0] && tst::kFileExtension[1] == kExtension[1] &&
                  tst::kFileExtension[2] == kExtension[2] && tst::kFileExtension[3] == '\0',
              "the host takes the extension as four bytes");
constexpr int32_t kSupportFlags = 1;

constexpr int32_t kPictureTypeRead = 3;
constexpr int32_t kBitsPerPixel = 8 * tst::kBytesPerPicturePixel;

constexpr int32_t kPictureTypeWrite = 0;
constexpr const char* kWriterLabel = "Test format";

}  // namespace zor
