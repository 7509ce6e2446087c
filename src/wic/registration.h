// The registry entries WIC and the shell need, written under
// HKEY_LOCAL_MACHINE\Software\Classes (HKCR for every user) by
// DllRegisterServer and removed by DllUnregisterServer. The MSI installer
// writes the same entries (packaging/windows/codec.wxs).
#pragma once

#include <windows.h>

namespace wic {

HRESULT registerCodec(const wchar_t* dllPath);
HRESULT unregisterCodec();

}  // namespace wic
