// Every C++ allocation of the program (a loaded module's among them: this
// program's operator new serves them all) counted, and failing on demand,
// while the log is enabled: for tests that a module allocates only what it
// must, and reports running out of memory rather than ending the program.
// Plain malloc, and so GLib's allocations, go on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fixture {

struct AllocationLog {
  bool enabled = false;
  // While enabled, allocation number failFrom and all later ones fail.
  std::size_t failFrom = SIZE_MAX;
  std::size_t count = 0;
  std::size_t largest = 0;
  std::size_t total = 0;
};

// The program's one log, which its operator new keeps.
AllocationLog& allocations();

// Every allocation failing from now on (true), or served again (false).
void failAllocations(bool fail);

// Whether an allocation succeeds now: true while failing means another
// operator new is in use (valgrind's, say), and the failures cannot be had.
bool allocationsServed();

}  // namespace fixture
