// The module brackenfold_tileset._native: the core's decoder and encoder for
// Python, on the limited API (one abi3 build for every CPython from 3.9).
// Each call holds its input, does the core's work with the GIL released, and
// maps the core's Status to TilesetError (its code name and sentence) in one
// place. The package's Python modules build the public API over it.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "format.h"
#include "header_check.h"
#include "held_bytes.h"
#include "held_setting.h"
#include "memory_source.h"
#include "positioned_source.h"
#include "tileset_decoder.h"
#include "tileset_encoder.h"

#ifndef BRACKENFOLD_VERSION
#error "BRACKENFOLD_VERSION names the project's version"
#endif

namespace {

struct ModuleState {
  PyObject* tilesetError;  // brackenfold_tileset.TilesetError, a ValueError
};

ModuleState& stateOf(PyObject* module) {
  return *static_cast<ModuleState*>(PyModule_GetState(module));
}

// The one place a Status becomes a Python exception: MemoryError for want of
// memory, else TilesetError with the code's stable name as `code` and the
// core's sentence as the message. Returns null, for returning on.
PyObject* raiseError(PyObject* module, const tst::Status& status) {
  const std::string message = tst::describe(status);
  if (status.code() == tst::Status::Code::kOutOfMemory) {
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    return nullptr;
  }
  PyObject* type = stateOf(module).tilesetError;
  PyObject* error = PyObject_CallFunction(type, "s", message.c_str());
  if (error == nullptr) return nullptr;
  PyObject* code = PyUnicode_FromString(tst::codeName(status.code()));
  if (code != nullptr && PyObject_SetAttrString(error, "code", code) == 0) {
    PyErr_SetObject(type, error);
  }
  Py_XDECREF(code);
  Py_DECREF(error);
  return nullptr;
}

// Runs a call's body; a C++ exception (only running out of memory can throw)
// never reaches Python's C caller.
template <typename Body>
PyObject* guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
    return nullptr;
  }
}

// Runs `work` (which must not throw) with the GIL released.
template <typename Work>
void withoutGil(Work work) {
  PyThreadState* saved = PyEval_SaveThread();
  work();
  PyEval_RestoreThread(saved);
}

// The picture's facts, then `last`: (width, height, tile_size, tile_type,
// tile_count, last).
PyObject* facts(const tst::TilesetInfo& info, PyObject* last) {
  const tst::PictureGeometry& g = info.geometry;
  return Py_BuildValue("(iiiiiN)", g.width, g.height, g.tileSize, info.header.tileType, g.tileCount,
                       last);
}

// read_info(data) -> facts and the number of bytes the picture can use (any
// past them are never looked at): the header alone is read.
PyObject* readInfo(PyObject* module, PyObject* data) {
  return guarded([&]() -> PyObject* {
    python::HeldBytes input;
    if (!input.hold(data, "data")) return nullptr;
    tst::TilesetInfo info;
    const tst::Status status = tst::checkHeader(input.data(), input.size(), info);
    if (!status.isOk()) return raiseError(module, status);
    const tst::PictureGeometry& g = info.geometry;
    return facts(info, PyLong_FromLongLong(g.stripOffset(g.strips())));
  });
}

// Decodes the tileset `source` gives: facts and the picture, a bytearray of
// width * height RGBA pixels, decoded straight into it with the GIL released.
PyObject* decodeFrom(PyObject* module, tst::ByteSource& source) {
  tst::Decoder decoder(source);
  tst::Status status = decoder.readHeader();
  if (!status.isOk()) return raiseError(module, status);
  const tst::PictureGeometry& g = decoder.geometry();
  PyObject* pixels = PyByteArray_FromStringAndSize(
      nullptr, static_cast<Py_ssize_t>(g.lineBytes() * static_cast<std::size_t>(g.height)));
  if (pixels == nullptr) {
    if (!PyErr_ExceptionMatches(PyExc_MemoryError)) return nullptr;
    PyErr_Clear();
    return raiseError(module, tst::Status::outOfMemory(g.width, g.height));
  }
  uint8_t* out = reinterpret_cast<uint8_t*>(PyByteArray_AsString(pixels));
  withoutGil([&]() {
    try {
      status = decoder.decodeImage(out, g.lineBytes());
    } catch (...) {
      status = tst::Status::outOfMemory(g.width, g.height);
    }
  });
  if (!status.isOk()) {
    Py_DECREF(pixels);
    return raiseError(module, status);
  }
  return facts(decoder.info(), pixels);
}

// decode(data) -> facts and the picture of the tileset file `data`.
PyObject* decode(PyObject* module, PyObject* data) {
  return guarded([&]() -> PyObject* {
    python::HeldBytes input;
    if (!input.hold(data, "data")) return nullptr;
    tst::MemorySource source(input.data(), input.size());
    return decodeFrom(module, source);
  });
}

// decode_descriptor(fd) -> facts and the picture of the tileset in the
// regular file open as `fd`, read from its start without moving its
// position: the file is never held in memory whole.
PyObject* decodeDescriptor(PyObject* module, PyObject* descriptor) {
  return guarded([&]() -> PyObject* {
    const long fd = PyLong_AsLong(descriptor);
    if (fd == -1 && PyErr_Occurred()) return nullptr;
    if (fd < 0 || fd > INT32_MAX) return PyErr_Format(PyExc_ValueError, "no descriptor %ld", fd);
    python::PositionedSource source(static_cast<int>(fd));
    return decodeFrom(module, source);
  });
}

// A record argument: None, or (where, value), what a picture records and
// the words that name where (for a refusal), held for the core to read.
bool holdRecord(PyObject* record, python::HeldSetting& held) {
  if (record == Py_None) return true;
  if (!PyTuple_Check(record) || PyTuple_Size(record) != 2) {
    PyErr_SetString(PyExc_TypeError, "a record is None or (where, value)");
    return false;
  }
  return held.holdRecord(PyTuple_GetItem(record, 1), PyTuple_GetItem(record, 0));
}

// encode(pixels, width, height, tile_type, tile_count, alpha_cutoff,
// recorded_type, recorded_count) -> the tileset file's bytes, made by the
// core's saving rule: the type and count asked for (an int, or None; 0 asks
// for none), else the recorded ones (None, or (where, value) with the value
// as the picture keeps it), else chosen from the picture. The core reads
// every one of them, and refuses any it uses that is no type or count.
PyObject* encode(PyObject* module, PyObject* args) {
  return guarded([&]() -> PyObject* {
    PyObject *pixels = nullptr, *tileType = nullptr, *tileCount = nullptr;
    PyObject *recordedType = nullptr, *recordedCount = nullptr;
    int width = 0, height = 0, cutoff = 0;
    if (!PyArg_ParseTuple(args, "OiiOOiOO:encode", &pixels, &width, &height, &tileType, &tileCount,
                          &cutoff, &recordedType, &recordedCount)) {
      return nullptr;
    }
    python::HeldSetting asked[2], recorded[2];
    if (!asked[0].holdArgument(tileType, "tile_type") ||
        !asked[1].holdArgument(tileCount, "tile_count") || !holdRecord(recordedType, recorded[0]) ||
        !holdRecord(recordedCount, recorded[1])) {
      return nullptr;
    }
    tst::SaveRequest request;
    request.tileType = asked[0].setting();
    request.tileCount = asked[1].setting();
    request.recordedType = recorded[0].setting();
    request.recordedCount = recorded[1].setting();
    if (cutoff < 0 || cutoff > 255) {
      return PyErr_Format(PyExc_ValueError, "alpha_cutoff is an alpha from 0 to 255, not %d",
                          cutoff);
    }
    request.alphaCutoff = cutoff;
    if (width < 0 || height < 0) {
      return PyErr_Format(PyExc_ValueError, "a picture cannot be %d x %d pixels", width, height);
    }
    python::HeldBytes input;
    if (!input.hold(pixels, "pixels")) return nullptr;
    const unsigned long long count = static_cast<unsigned long long>(width) * height;
    if (input.size() % 4 != 0 || input.size() / 4 != count) {
      return PyErr_Format(PyExc_ValueError,
                          "pixels hold %zu bytes; a %d x %d picture takes %llu (4 bytes, R, G, "
                          "B and A, a pixel)",
                          input.size(), width, height, 4 * count);
    }
    // (A bytearray is read in place: another thread may change it while the
    // core works; the core encodes the pixels as it reads them, once.)
    const tst::PictureView picture{input.data(), width, height,
                                   4 * static_cast<std::size_t>(width)};
    tst::TilesetBytes file;
    tst::Status status;
    withoutGil([&]() {
      try {
        status = tst::saveTileset(picture, request, file);
      } catch (...) {
        status = tst::Status::outOfMemory(width, height);
      }
    });
    if (!status.isOk()) return raiseError(module, status);
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(file.size()));
    if (bytes == nullptr) return nullptr;
    char* out = PyBytes_AsString(bytes);
    withoutGil([&]() { std::memcpy(out, file.data(), file.size()); });
    return bytes;
  });
}

PyMethodDef methods[] = {
    {"read_info", readInfo, METH_O,
     "read_info(data) -> (width, height, tile_size, tile_type, tile_count, bytes_used)"},
    {"decode", decode, METH_O,
     "decode(data) -> (width, height, tile_size, tile_type, tile_count, pixels)"},
    {"decode_descriptor", decodeDescriptor, METH_O,
     "decode_descriptor(fd) -> (width, height, tile_size, tile_type, tile_count, pixels)"},
    {"encode", encode, METH_VARARGS,
     "encode(pixels, width, height, tile_type, tile_count, alpha_cutoff, recorded_type, "
     "recorded_count) -> bytes"},
    {nullptr, nullptr, 0, nullptr}};

int addString(PyObject* module, const char* name, const char* value) {
  return PyModule_AddStringConstant(module, name, value);
}

// Fills a new module: TilesetError, and the format's facts the Python side
// names (the Pillow plug-in's extension, MIME type and record keys).
int execModule(PyObject* module) {
  ModuleState& state = stateOf(module);
  PyObject* attributes = Py_BuildValue("{s:O}", "code", Py_None);
  if (attributes == nullptr) return -1;
  state.tilesetError = PyErr_NewExceptionWithDoc(
      "brackenfold_tileset.TilesetError",
      "A tileset that cannot be read, or a picture that cannot become one: `code` names the "
      "reason stably (TOO_SHORT, BAD_VERSION, PARTIAL_ALPHA, ...), the message says it in words.",
      PyExc_ValueError, attributes);
  Py_DECREF(attributes);
  if (state.tilesetError == nullptr) return -1;
  Py_INCREF(state.tilesetError);
  if (PyModule_AddObject(module, "TilesetError", state.tilesetError) < 0) {
    Py_DECREF(state.tilesetError);
    return -1;
  }
  if (addString(module, "VERSION", BRACKENFOLD_VERSION) < 0 ||
      addString(module, "FORMAT_LABEL", tst::kFormatLabel) < 0 ||
      addString(module, "EXTENSION", tst::kFileExtension) < 0 ||
      addString(module, "MIME_TYPE", tst::kMimeType) < 0 ||
      addString(module, "TILE_TYPE_KEY", tst::kTileTypeKey) < 0 ||
      addString(module, "TILE_COUNT_KEY", tst::kTileCountKey) < 0 ||
      PyModule_AddIntConstant(module, "HEADER_SIZE", static_cast<long>(tst::kHeaderSize)) < 0 ||
      PyModule_AddIntConstant(module, "DPI", tst::kDpi) < 0) {
    return -1;
  }
  return 0;
}

int traverseModule(PyObject* module, visitproc visit, void* arg) {
  Py_VISIT(stateOf(module).tilesetError);
  return 0;
}

int clearModule(PyObject* module) {
  // (No state when the module was never made whole.)
  auto* state = static_cast<ModuleState*>(PyModule_GetState(module));
  if (state != nullptr) Py_CLEAR(state->tilesetError);
  return 0;
}

void freeModule(void* module) {
  clearModule(static_cast<PyObject*>(module));
}

PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(execModule)}, {0, nullptr}};

PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT,
    "brackenfold_tileset._native",
    "The Brackenfold tileset core for Python; use the package brackenfold_tileset.",
    sizeof(ModuleState),
    methods,
    slots,
    traverseModule,
    clearModule,
    freeModule,
};

}  // namespace

PyMODINIT_FUNC PyInit__native(void) {
  return PyModuleDef_Init(&moduleDef);
}
