#include "held_setting.h"

namespace python {
namespace {

// `value` as UTF-8 bytes, a new reference: bytes as they are, a str as it
// is, any other object as its str(); a character UTF-8 cannot hold (a lone
// surrogate) becomes '?'. Null with an exception set.
PyObject* utf8Of(PyObject* value) {
  if (PyBytes_Check(value)) {
    Py_INCREF(value);
    return value;
  }
  PyObject* text = PyUnicode_Check(value) ? (Py_INCREF(value), value) : PyObject_Str(value);
  if (text == nullptr) return nullptr;
  PyObject* bytes = PyUnicode_AsEncodedString(text, "utf-8", "replace");
  Py_DECREF(text);
  return bytes;
}

}  // namespace

HeldSetting::~HeldSetting() {
  Py_XDECREF(text_);
  Py_XDECREF(where_);
}

bool HeldSetting::holdText(PyObject* value, const char* where) {
  text_ = utf8Of(value);
  char* text = nullptr;
  Py_ssize_t size = 0;
  if (text_ == nullptr || PyBytes_AsStringAndSize(text_, &text, &size) < 0) return false;
  setting_ = tst::GivenSetting::text(text, static_cast<std::size_t>(size), where);
  return true;
}

bool HeldSetting::holdArgument(PyObject* value, const char* name) {
  if (value == Py_None) return true;
  if (!PyLong_Check(value)) {
    PyObject* type =
        PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value)), "__name__");
    if (type != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s must be an int or None, not %U", name, type);
      Py_DECREF(type);
    }
    return false;
  }
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (number == -1 && PyErr_Occurred()) return false;
  // Past 64 bits, its digits: the core refuses them, naming the argument.
  if (overflow != 0) return holdText(value, name);
  if (number != 0) setting_ = tst::GivenSetting::number(number, nullptr);
  return true;
}

bool HeldSetting::holdRecord(PyObject* value, PyObject* where) {
  if (value == Py_None) return true;
  where_ = utf8Of(where);
  const char* origin = where_ != nullptr ? PyBytes_AsString(where_) : nullptr;
  if (origin == nullptr) return false;
  if (PyLong_Check(value)) {
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (number == -1 && PyErr_Occurred()) return false;
    if (overflow == 0) {
      setting_ = tst::GivenSetting::number(number, origin);
      return true;
    }
  }
  return holdText(value, origin);
}

}  // namespace python
