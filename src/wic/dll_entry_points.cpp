// The four functions COM and regsvr32 find in the codec DLL by name.
#include <windows.h>

#include <new>

#include "codec_ids.h"
#include "com_object.h"
#include "decoder.h"
#include "registration.h"
#include "thumbnail_provider.h"

namespace {

// Makes the decoder or the thumbnail provider, as asked.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(bool decoder) : decoder_(decoder) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return wic::answer<IClassFactory>(this, iid, IID_IClassFactory, out);
  }
  WIC_REFCOUNTED

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    IUnknown* object =
        decoder_ ? static_cast<IUnknown*>(wic::newDecoder()) : wic::newThumbnailProvider();
    if (object == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  wic::RefCount refs_;
  bool decoder_;
};

// The path of this DLL, or "" when it cannot be told.
bool ownPath(wchar_t* path, DWORD size) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ownPath), &self)) {
    return false;
  }
  const DWORD length = GetModuleFileNameW(self, path, size);
  return length > 0 && length < size;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != wic::kDecoderClsid && clsid != wic::kThumbnailClsid)
    return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) ClassFactory(clsid == wic::kDecoderClsid);
  if (factory == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = factory->QueryInterface(iid, out);
  factory->Release();
  return result;
}

// The DLL keeps no count of its objects (it has no global state), so it
// never says it may be unloaded; COM then keeps it until the process ends.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  wchar_t path[MAX_PATH];
  if (!ownPath(path, MAX_PATH)) return E_UNEXPECTED;
  return wic::registerCodec(path);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return wic::unregisterCodec();
}
