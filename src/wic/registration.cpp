#include "registration.h"

#include <wincodec.h>

#include <string>

#include "codec_ids.h"
#include "format.h"
#include "tileset_header.h"

namespace wic {
namespace {

const std::wstring kClasses = L"Software\\Classes\\";
const std::wstring kDecoderKey = kClasses + L"CLSID\\" + kDecoderClsidText;
const std::wstring kThumbnailKey = kClasses + L"CLSID\\" + kThumbnailClsidText;
// WIC's decoder category: every decoder it tries is listed here.
const std::wstring kInstanceKey =
    kClasses + L"CLSID\\{7ED96837-96F0-4812-B211-F13C24117ED3}\\Instance\\" + kDecoderClsidText;
// ASCII text as the registry's wide text.
std::wstring wide(const char* text) {
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

const std::wstring kExtension = L"." + wide(tst::kFileExtension);
const std::wstring kExtensionKey = kClasses + kExtension;
// IThumbnailProvider's IID: the shell looks for a handler under this name.
const std::wstring kThumbnailHandlerKey =
    kExtensionKey + L"\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}";

const std::wstring kFriendlyName = wide(tst::kFormatLabel) + L" Decoder";
const std::wstring kMimeType = wide(tst::kMimeType);
// GUID_WICPixelFormat32bppBGRA, the one format the decoder gives.
constexpr wchar_t kBgraFormat[] = L"{6FDDC324-4E03-4BFE-B185-3D77768DC90F}";

class Key {
 public:
  explicit Key(const std::wstring& path) {
    result_ = HRESULT_FROM_WIN32(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                                 KEY_WRITE, nullptr, &key_, nullptr));
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  Key& text(const wchar_t* name, const std::wstring& value) {
    return set(name, REG_SZ, value.c_str(),
               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  Key& number(const wchar_t* name, DWORD value) {
    return set(name, REG_DWORD, &value, sizeof value);
  }
  Key& bytes(const wchar_t* name, const BYTE* value, DWORD size) {
    return set(name, REG_BINARY, value, size);
  }
  HRESULT result() const { return result_; }

 private:
  Key& set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    if (SUCCEEDED(result_)) {
      result_ = HRESULT_FROM_WIN32(
          RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size));
    }
    return *this;
  }

  HKEY key_ = nullptr;
  HRESULT result_;
};

HRESULT writeDecoder(const std::wstring& dllPath) {
  Key decoder(kDecoderKey);
  decoder.text(L"FriendlyName", kFriendlyName)
      .text(L"Author", L"The Brackenfold Tileset plug-in authors")
      .text(L"Description", L"Brackenfold Tileset (.tst) tile sheets")
      .text(L"Version", L"1.0.0.0")
      .text(L"SpecVersion", L"1.0.0.0")
      .text(L"ColorManagementVersion", L"1.0.0.0")
      .text(L"ContainerFormat", kContainerFormatText)
      .text(L"Vendor", kVendorText)
      .text(L"FileExtensions", kExtension)
      .text(L"MimeTypes", kMimeType)
      .number(L"SupportAnimation", 0)
      .number(L"SupportChromakey", 1)
      .number(L"SupportLossless", 1)
      .number(L"SupportMultiframe", 0);
  Key server(kDecoderKey + L"\\InprocServer32");
  server.text(nullptr, dllPath).text(L"ThreadingModel", L"Both");
  // The one pixel format it gives; the key's name is what WIC reads.
  Key format(kDecoderKey + L"\\Formats\\" + kBgraFormat);
  format.text(nullptr, L"32bppBGRA");
  // The header: the version, any tile count, a tile type from the first to
  // the last, one pattern a type.
  HRESULT patterns = S_OK;
  for (int16_t type = tst::kFirstTileType; type <= tst::kLastTileType && SUCCEEDED(patterns);
       ++type) {
    BYTE pattern[tst::kHeaderSize];
    tst::writeHeader({tst::kTilesetVersion, 0, type}, pattern);
    BYTE mask[tst::kHeaderSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    mask[tst::kTileCountAt] = mask[tst::kTileCountAt + 1] = 0x00;
    Key entry(kDecoderKey + L"\\Patterns\\" + std::to_wstring(type - tst::kFirstTileType));
    entry.number(L"Position", 0)
        .number(L"Length", sizeof pattern)
        .bytes(L"Pattern", pattern, sizeof pattern)
        .bytes(L"Mask", mask, sizeof mask)
        .number(L"EndOfStream", 0);
    patterns = entry.result();
  }
  Key instance(kInstanceKey);
  instance.text(L"CLSID", kDecoderClsidText).text(L"FriendlyName", kFriendlyName);
  for (HRESULT result :
       {decoder.result(), server.result(), format.result(), patterns, instance.result()}) {
    if (FAILED(result)) return result;
  }
  return S_OK;
}

HRESULT writeThumbnailHandler(const std::wstring& dllPath) {
  Key handler(kThumbnailKey);
  handler.text(nullptr, L"Brackenfold Tileset Thumbnail Provider");
  Key server(kThumbnailKey + L"\\InprocServer32");
  server.text(nullptr, dllPath).text(L"ThreadingModel", L"Apartment");
  Key extension(kExtensionKey);
  extension.text(L"Content Type", kMimeType).text(L"PerceivedType", L"image");
  Key shell(kThumbnailHandlerKey);
  shell.text(nullptr, kThumbnailClsidText);
  for (HRESULT result : {handler.result(), server.result(), extension.result(), shell.result()}) {
    if (FAILED(result)) return result;
  }
  return S_OK;
}

// Removes a key and everything under it; one that is not there is fine.
HRESULT removeTree(const std::wstring& path) {
  const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    return S_OK;
  }
  return HRESULT_FROM_WIN32(status);
}

// Removes a key only when nothing is left in it: .tst may hold what other
// programs put there.
void removeIfEmpty(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD subkeys = 0, values = 0;
  const bool empty =
      RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
      subkeys == 0 && values == 0;
  RegCloseKey(key);
  if (empty) RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
}

void removeValue(const std::wstring& path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

}  // namespace

HRESULT registerCodec(const wchar_t* dllPath) {
  const HRESULT result = writeDecoder(dllPath);
  if (FAILED(result)) return result;
  return writeThumbnailHandler(dllPath);
}

HRESULT unregisterCodec() {
  HRESULT result = S_OK;
  for (const std::wstring& key : {kInstanceKey, kDecoderKey, kThumbnailKey, kThumbnailHandlerKey}) {
    const HRESULT removed = removeTree(key);
    if (FAILED(removed)) result = removed;
  }
  removeValue(kExtensionKey, L"Content Type");
  removeValue(kExtensionKey, L"PerceivedType");
  removeIfEmpty(kExtensionKey + L"\\ShellEx");
  removeIfEmpty(kExtensionKey);
  return result;
}

}  // namespace wic
