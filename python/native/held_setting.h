// A tile type or count as Python gives it, handed to the core's one rule
// (given_setting.h) as it is, and held while the core reads it, which may be
// with the GIL released: the text the setting borrows lives here. Nothing
// here reads a value; the core does, and its refusal names where the value
// came from.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "given_setting.h"

namespace python {

class HeldSetting {
 public:
  HeldSetting() = default;
  ~HeldSetting();
  HeldSetting(const HeldSetting&) = delete;
  HeldSetting& operator=(const HeldSetting&) = delete;

  // A caller's argument `name` (tile_type=, tile_count=), by the C
  // library's convention: None or 0 asks for nothing (the picture chooses),
  // any other int is asked for, however large; anything else is a
  // TypeError. False with an exception set.
  bool holdArgument(PyObject* value, const char* name);
  // What a picture records, `where` (a str) naming it: None is nothing
  // recorded; an int is a number, 0 included; str or bytes is text; any
  // other object is its str(). False with an exception set.
  bool holdRecord(PyObject* value, PyObject* where);

  const tst::GivenSetting& setting() const { return setting_; }

 private:
  // `value`'s text (bytes as they are, else its str() as UTF-8), which
  // `where` gave.
  bool holdText(PyObject* value, const char* where);

  PyObject* text_ = nullptr;   // bytes: the setting's text
  PyObject* where_ = nullptr;  // bytes: the name of where it came from
  tst::GivenSetting setting_;
};

}  // namespace python
