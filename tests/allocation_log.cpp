// Its own file, so that the replaced operators are never inlined into code
// that allocates (the compiler would then see malloc's memory given to
// operator delete).
#include "allocation_log.h"

#include <cstdlib>
#include <new>

namespace {

fixture::AllocationLog log;

void* allocate(std::size_t size) {
  if (log.enabled) {
    if (log.count >= log.failFrom) return nullptr;
    ++log.count;
    log.total += size;
    if (size > log.largest) log.largest = size;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace fixture {

AllocationLog& allocations() {
  return log;
}

void failAllocations(bool fail) {
  log.failFrom = fail ? 0 : SIZE_MAX;
  log.enabled = fail;
}

bool allocationsServed() {
  // Through a pointer the compiler cannot see through, so the allocation
  // is made.
  void* (*volatile allocate)(std::size_t, const std::nothrow_t&) noexcept = &operator new;
  void (*volatile release)(void*) noexcept = &operator delete;
  void* p = allocate(16, std::nothrow);
  release(p);
  return p != nullptr;
}

}  // namespace fixture

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
