#include <brackenfold/tileset.h>

const char* bft_version(void) noexcept {
  return BRACKENFOLD_VERSION;
}
