// Reference counting for the codec's COM objects: each object counts its own
// references and deletes itself at zero. Interfaces are answered by the
// object's QueryInterface.
#pragma once

#include <windows.h>

namespace wic {

class RefCount {
 public:
  ULONG add() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG release() { return static_cast<ULONG>(InterlockedDecrement(&count_)); }

 private:
  LONG count_ = 1;
};

// Answers QueryInterface for IUnknown and `Interface`, or E_NOINTERFACE.
template <typename Interface>
HRESULT answer(Interface* self, REFIID asked, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (asked == IID_IUnknown || asked == iid) {
    *out = self;
    self->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

}  // namespace wic

// The three IUnknown methods for a class with a RefCount member refs_.
#define WIC_REFCOUNTED                         \
  ULONG STDMETHODCALLTYPE AddRef() override {  \
    return refs_.add();                        \
  }                                            \
  ULONG STDMETHODCALLTYPE Release() override { \
    const ULONG left = refs_.release();        \
    if (left == 0) delete this;                \
    return left;                               \
  }
