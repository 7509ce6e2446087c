// A bytes-like argument's bytes, held so that they stay where they are and
// as long as they are while the GIL is released. Python's limited API offers
// no buffer protocol before 3.11, so: bytes are read in place (they never
// change); a bytearray is read in place, with a memoryview of it kept, which
// stops Python from resizing or freeing it meanwhile; any other bytes-like
// object (memoryview, array.array, a numpy array, mmap) is copied once.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace python {

class HeldBytes {
 public:
  HeldBytes() = default;
  ~HeldBytes();
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;

  // Holds `object`'s bytes; false with TypeError (naming `what`, the
  // argument) when it is not bytes-like, or another exception set.
  bool hold(PyObject* object, const char* what);

  const uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  PyObject* owner_ = nullptr;  // the bytes, bytearray or copy read from
  PyObject* lock_ = nullptr;   // a bytearray's memoryview, while it is read
  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace python
