// Every C++ allocation of the program (a loaded module's among them: this
// program's operator new serves them all) failing on demand, for tests that
// a module reports running out of memory rather than ending the program.
// Plain malloc, and so GLib's allocations, go on.
#pragma once

namespace fixture {

void failAllocations(bool fail);

// Whether an allocation succeeds now: true while failing means another
// operator new is in use (valgrind's, say), and the failures cannot be had.
bool allocationsServed();

}  // namespace fixture
