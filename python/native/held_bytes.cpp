#include "held_bytes.h"

namespace python {

HeldBytes::~HeldBytes() {
  Py_XDECREF(lock_);
  Py_XDECREF(owner_);
}

bool HeldBytes::hold(PyObject* object, const char* what) {
  if (PyBytes_Check(object)) {
    char* bytes = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(object, &bytes, &size) < 0) return false;
    Py_INCREF(object);
    owner_ = object;
    data_ = reinterpret_cast<const uint8_t*>(bytes);
    size_ = static_cast<std::size_t>(size);
    return true;
  }
  // Only objects with the buffer protocol, which a memoryview needs, are
  // bytes-like: a list of numbers or a str is not.
  PyObject* view = PyMemoryView_FromObject(object);
  if (view == nullptr) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return false;
    PyErr_Clear();
    PyObject* type =
        PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__name__");
    if (type == nullptr) return false;
    PyErr_Format(PyExc_TypeError,
                 "%s must be a bytes-like object (bytes, bytearray, memoryview, array, numpy "
                 "array), not %U",
                 what, type);
    Py_DECREF(type);
    return false;
  }
  if (PyByteArray_Check(object)) {
    Py_INCREF(object);
    owner_ = object;
    lock_ = view;  // made first: the bytearray cannot move from here on
    data_ = reinterpret_cast<const uint8_t*>(PyByteArray_AsString(object));
    size_ = static_cast<std::size_t>(PyByteArray_Size(object));
    return true;
  }
  owner_ = PyBytes_FromObject(view);  // the bytes in C order, whatever the shape
  Py_DECREF(view);
  if (owner_ == nullptr) return false;
  data_ = reinterpret_cast<const uint8_t*>(PyBytes_AsString(owner_));
  size_ = static_cast<std::size_t>(PyBytes_Size(owner_));
  return true;
}

}  // namespace python
