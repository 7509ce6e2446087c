// Its own file, so that the replaced operators are never inlined into code
// that allocates (the compiler would then see malloc's memory given to
// operator delete).
#include "failing_allocations.h"

#include <cstdlib>
#include <new>

namespace {

bool failing = false;

void* allocate(std::size_t size) {
  return failing ? nullptr : std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace fixture {

void failAllocations(bool fail) {
  failing = fail;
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
