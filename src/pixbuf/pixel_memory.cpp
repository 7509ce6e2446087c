#include "pixel_memory.h"

#include <sys/mman.h>

namespace pixbuf {
namespace {

// Below this, the allocator's own zeroed blocks serve as well.
constexpr gsize kMappedFrom = gsize{4} << 20;

void unmap(guchar* pixels, gpointer bytes) {
  munmap(pixels, GPOINTER_TO_SIZE(bytes));
}

void freeBlock(guchar* pixels, gpointer) {
  g_free(pixels);
}

}  // namespace

PixelMemory allocatePixels(gsize bytes) {
  if (bytes >= kMappedFrom) {
    // Anonymous mappings start zeroed.
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return {};
#if defined(MADV_HUGEPAGE)
    madvise(mapped, bytes, MADV_HUGEPAGE);  // a hint: without it, plain pages serve
#endif
    return {static_cast<guchar*>(mapped), unmap, GSIZE_TO_POINTER(bytes)};
  }
  return {static_cast<guchar*>(g_try_malloc0(bytes)), freeBlock, nullptr};
}

}  // namespace pixbuf
