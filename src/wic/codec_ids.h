// The codec's identities, fixed for good: registry entries, installers and
// programs refer to them.
#pragma once

#include <windows.h>

namespace wic {

// The decoder's class. It sorts before Wine's TGA decoder
// {B11FC79A-67CC-43E6-A9CE-E3D54945D304}, whose patterns match some tileset
// headers, since WIC tries decoders in that order.
constexpr CLSID kDecoderClsid = {
    0x0e5c7a52, 0xe73d, 0x4a31, {0xaa, 0xd5, 0x89, 0xe1, 0xf2, 0xf7, 0x53, 0xef}};
constexpr wchar_t kDecoderClsidText[] = L"{0E5C7A52-E73D-4A31-AAD5-89E1F2F753EF}";

// The container format WIC reports for a tileset.
constexpr GUID kContainerFormat = {
    0x19712fff, 0x119f, 0x4eb9, {0xb2, 0x95, 0x3d, 0x3f, 0xf2, 0x0f, 0x00, 0xab}};
constexpr wchar_t kContainerFormatText[] = L"{19712FFF-119F-4EB9-B295-3D3FF20F00AB}";

// The vendor, as WIC lists it.
constexpr wchar_t kVendorText[] = L"{3D07D4E4-55B4-49F9-828A-40847C7C2019}";

// The shell's thumbnail handler class.
constexpr CLSID kThumbnailClsid = {
    0x726c0b75, 0xd50e, 0x42d6, {0x8e, 0x8e, 0x69, 0x9c, 0x3d, 0x58, 0x53, 0x6c}};
constexpr wchar_t kThumbnailClsidText[] = L"{726C0B75-D50E-42D6-8E8E-699C3D58536C}";

}  // namespace wic
