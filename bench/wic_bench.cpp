// How fast a Windows program gets a tileset through WIC: the largest tileset
// decoded by the codec and converted to 32bppBGRA, as programs ask for it,
// against WIC decoding a PNG of the same picture, in the same run.
//   wic_bench TILESET PNG [RUNS]   (the codec registered beforehand)
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Decodes `path` to 32bppBGRA through WIC; the milliseconds it took, or -1.
double decodeMs(IWICImagingFactory* factory, const std::wstring& path, std::vector<BYTE>& pixels) {
  const auto start = std::chrono::steady_clock::now();
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* bgra = nullptr;
  bool ok = SUCCEEDED(factory->CreateDecoderFromFilename(
                path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) &&
            SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &bgra));
  UINT width = 0, height = 0;
  if (ok) ok = SUCCEEDED(bgra->GetSize(&width, &height));
  if (ok) {
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    ok = SUCCEEDED(
        bgra->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()));
  }
  for (IUnknown* object : {static_cast<IUnknown*>(bgra), static_cast<IUnknown*>(frame),
                           static_cast<IUnknown*>(decoder)}) {
    if (object != nullptr) object->Release();
  }
  const auto end = std::chrono::steady_clock::now();
  return ok ? std::chrono::duration<double, std::milli>(end - start).count() : -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::wstring wide(const char* text) {
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wic_bench TILESET PNG [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
    return 1;
  }
  std::vector<double> tileset, png;
  std::vector<BYTE> fromTileset, fromPng;
  for (int i = 0; i < runs; ++i) {
    tileset.push_back(decodeMs(factory, wide(argv[1]), fromTileset));
    png.push_back(decodeMs(factory, wide(argv[2]), fromPng));
  }
  factory->Release();
  CoUninitialize();
  if (*std::min_element(tileset.begin(), tileset.end()) < 0 ||
      *std::min_element(png.begin(), png.end()) < 0) {
    std::fprintf(stderr, "wic_bench: a decode failed\n");
    return 1;
  }
  const bool same = fromTileset == fromPng;
  std::printf("WIC decode to 32bppBGRA, median of %d runs:\n", runs);
  std::printf("  tileset (the codec): %8.1f ms\n", median(tileset));
  std::printf("  PNG of the same picture: %8.1f ms\n", median(png));
  std::printf("  PNG / tileset = %.2f; the pixels %s\n", median(png) / median(tileset),
              same ? "are the same" : "DIFFER");
  return 0;
}
