// The WIC codec as Windows programs meet it, through a WIC that this
// project did not write (Wine's, here): the codec registered by regsvr32 or
// the MSI installer, then IWICImagingFactory picking it by content, and the
// thumbnail handler created as Explorer creates it. The plug-in's lines,
// through the plug-in DLL, are the picture every decode must equal.
// Run by tests/wic_registration_test.sh between registration and removal.
#include <gtest/gtest.h>
#include <propsys.h>
#include <shlwapi.h>
#include <thumbcache.h>
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loaded_plugin.h"
#include "tileset_files.h"

namespace {

// The codec's identities, as its registration gives them.
constexpr GUID kContainerFormat = {
    0x19712fff, 0x119f, 0x4eb9, {0xb2, 0x95, 0x3d, 0x3f, 0xf2, 0x0f, 0x00, 0xab}};
constexpr CLSID kDecoderClsid = {
    0x0e5c7a52, 0xe73d, 0x4a31, {0xaa, 0xd5, 0x89, 0xe1, 0xf2, 0xf7, 0x53, 0xef}};
constexpr CLSID kThumbnailClsid = {
    0x726c0b75, 0xd50e, 0x42d6, {0x8e, 0x8e, 0x69, 0x9c, 0x3d, 0x58, 0x53, 0x6c}};

template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** put() { return &p_; }
  void** putVoid() { return reinterpret_cast<void**>(&p_); }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

std::wstring wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

class Wic : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IWICImagingFactory, factory_.putVoid())));
  }
  HRESULT decoderFor(const std::string& path, IWICBitmapDecoder** decoder) {
    return factory_->CreateDecoderFromFilename(wide(path).c_str(), nullptr, GENERIC_READ,
                                               WICDecodeMetadataCacheOnDemand, decoder);
  }
  Com<IWICImagingFactory> factory_;
  fixture::ScratchDir dir_;
};

std::vector<uint8_t> pixelsOf(IWICBitmapSource* source, UINT height, UINT stride) {
  std::vector<uint8_t> out(static_cast<std::size_t>(stride) * height);
  if (FAILED(source->CopyPixels(nullptr, stride, static_cast<UINT>(out.size()), out.data())))
    return {};
  return out;
}

// The plug-in's lines with the given change made to each pixel.
template <typename Change>
std::vector<uint8_t> changed(const fixture::PluginPicture& picture, Change change) {
  std::vector<uint8_t> out = picture.rgba;
  for (std::size_t p = 0; p < out.size(); p += 4) change(&out[p]);
  return out;
}

class WicPictures : public Wic, public testing::WithParamInterface<fixture::NamedTileset> {};

TEST_P(WicPictures, DecodeByContentToThePluginsLines) {
  // A name WIC cannot go by: the codec is found by content alone.
  const std::string path = dir_.write(GetParam().name + ".dat", GetParam().bytes);
  const fixture::PluginPicture expected = fixture::pluginPicture(path);
  ASSERT_GT(expected.width, 0);

  Com<IWICBitmapDecoder> decoder;
  ASSERT_EQ(decoderFor(path, decoder.put()), S_OK);
  GUID format{};
  ASSERT_EQ(decoder->GetContainerFormat(&format), S_OK);
  EXPECT_TRUE(format == kContainerFormat);
  UINT frames = 0;
  ASSERT_EQ(decoder->GetFrameCount(&frames), S_OK);
  EXPECT_EQ(frames, 1u);
  Com<IWICBitmapFrameDecode> frame;
  ASSERT_EQ(decoder->GetFrame(0, frame.put()), S_OK);
  UINT width = 0, height = 0;
  ASSERT_EQ(frame->GetSize(&width, &height), S_OK);
  EXPECT_EQ(static_cast<int>(width), expected.width);
  EXPECT_EQ(static_cast<int>(height), expected.height);
  double dpiX = 0, dpiY = 0;
  ASSERT_EQ(frame->GetResolution(&dpiX, &dpiY), S_OK);
  EXPECT_EQ(dpiX, 68.0);
  EXPECT_EQ(dpiY, 68.0);
  WICPixelFormatGUID pixelFormat{};
  ASSERT_EQ(frame->GetPixelFormat(&pixelFormat), S_OK);
  // Windows' own byte order, which every Windows program asks for.
  EXPECT_TRUE(pixelFormat == GUID_WICPixelFormat32bppBGRA);
  const std::vector<uint8_t> swapped = changed(expected, [](uint8_t* p) { std::swap(p[0], p[2]); });
  EXPECT_TRUE(pixelsOf(frame.get(), height, 4 * width) == swapped)
      << "the native pixels are not the plug-in's lines with red and blue swapped";

  Com<IWICBitmapSource> rgba, pbgra;
  ASSERT_EQ(WICConvertBitmapSource(GUID_WICPixelFormat32bppRGBA, frame.get(), rgba.put()), S_OK);
  EXPECT_TRUE(pixelsOf(rgba.get(), height, 4 * width) == expected.rgba)
      << "32bppRGBA is not the plug-in's lines";
  ASSERT_EQ(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.get(), pbgra.put()), S_OK);
  EXPECT_TRUE(pixelsOf(pbgra.get(), height, 4 * width) == changed(expected,
                                                                  [](uint8_t* p) {
                                                                    std::swap(p[0], p[2]);
                                                                    if (p[3] == 0)
                                                                      p[0] = p[1] = p[2] = 0;
                                                                  }))
      << "32bppPBGRA is not the plug-in's lines premultiplied";

  // Through a stream, too.
  Com<IStream> stream;
  ASSERT_EQ(SHCreateStreamOnFileW(wide(path).c_str(), STGM_READ, stream.put()), S_OK);
  Com<IWICBitmapDecoder> fromStream;
  ASSERT_EQ(factory_->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              fromStream.put()),
            S_OK);
  ASSERT_EQ(fromStream->GetContainerFormat(&format), S_OK);
  EXPECT_TRUE(format == kContainerFormat);
}

TEST_P(WicPictures, CopyPixelsHonoursRectanglesAndStrides) {
  const std::string path = dir_.write(GetParam().name + ".dat", GetParam().bytes);
  const fixture::PluginPicture expected = fixture::pluginPicture(path);
  Com<IWICBitmapDecoder> decoder;
  ASSERT_EQ(decoderFor(path, decoder.put()), S_OK);
  Com<IWICBitmapFrameDecode> frame;
  ASSERT_EQ(decoder->GetFrame(0, frame.put()), S_OK);
  const int w = expected.width, h = expected.height;
  const std::vector<uint8_t> bgra = changed(expected, [](uint8_t* p) { std::swap(p[0], p[2]); });
  const WICRect rects[] = {
      {0, 0, w, h}, {w / 3, h / 4, w / 2, h / 2}, {w - 1, h - 1, 1, 1}, {0, h / 2, w, 1}};
  for (const WICRect& r : rects) {
    const UINT stride = 4 * static_cast<UINT>(r.Width) + 12;  // padded
    std::vector<uint8_t> out(static_cast<std::size_t>(stride) * r.Height, 0xEE);
    ASSERT_EQ(frame->CopyPixels(&r, stride, static_cast<UINT>(out.size()), out.data()), S_OK);
    for (int y = 0; y < r.Height; ++y) {
      const uint8_t* got = &out[static_cast<std::size_t>(stride) * y];
      const uint8_t* want = &bgra[4 * ((r.Y + y) * static_cast<std::size_t>(w) + r.X)];
      ASSERT_TRUE(std::equal(want, want + 4 * r.Width, got)) << "line " << y;
      for (UINT k = 4 * r.Width; k < stride; ++k) ASSERT_EQ(got[k], 0xEE) << "padding written";
    }
  }
  std::vector<uint8_t> out(4 * static_cast<std::size_t>(w) * h);
  const UINT size = static_cast<UINT>(out.size());
  const WICRect outside{w - 1, 0, 2, 1}, negative{-1, 0, 1, 1};
  EXPECT_EQ(frame->CopyPixels(&outside, 8, size, out.data()), E_INVALIDARG);
  EXPECT_EQ(frame->CopyPixels(&negative, 4, size, out.data()), E_INVALIDARG);
  EXPECT_EQ(frame->CopyPixels(nullptr, 4 * w - 1, size, out.data()), E_INVALIDARG);
  const HRESULT small = frame->CopyPixels(nullptr, 4 * w, size - 1, out.data());
  EXPECT_TRUE(small == WINCODEC_ERR_INSUFFICIENTBUFFER || small == E_INVALIDARG)
      << std::hex << small;
}

INSTANTIATE_TEST_SUITE_P(Files, WicPictures, testing::ValuesIn(fixture::pictureTable()),
                         [](const testing::TestParamInfo<fixture::NamedTileset>& info) {
                           return info.param.name;
                         });

TEST_F(Wic, HeadersThatWinesTgaPatternsAlsoMatchAreTilesets) {
  // Tile counts whose bytes Wine's TGA decoder also takes for a header.
  for (int16_t count : {2, 3, 10, 11}) {
    const std::string path =
        dir_.write("tga-like-" + std::to_string(count) + ".dat", fixture::tileset(count, 2));
    Com<IWICBitmapDecoder> decoder;
    ASSERT_EQ(decoderFor(path, decoder.put()), S_OK) << count << " tiles";
    GUID format{};
    ASSERT_EQ(decoder->GetContainerFormat(&format), S_OK);
    EXPECT_TRUE(format == kContainerFormat) << count << " tiles";
  }
}

TEST_F(Wic, RefusesWhatIsNoTileset) {
  struct Case {
    const char* name;
    fixture::Bytes bytes;
    std::vector<HRESULT> accepted;
  };
  const Case cases[] = {
      {"version19", fixture::header(19, 4, 1), {WINCODEC_ERR_COMPONENTNOTFOUND}},
      {"type7", fixture::header(20, 4, 7), {WINCODEC_ERR_COMPONENTNOTFOUND}},
      {"fivebytes", {20, 0, 4, 0, 1}, {WINCODEC_ERR_COMPONENTNOTFOUND}},
      // The patterns cannot tell a positive count; the codec itself can.
      {"notiles",
       fixture::header(20, 0, 1),
       {WINCODEC_ERR_UNKNOWNIMAGEFORMAT, WINCODEC_ERR_BADHEADER, WINCODEC_ERR_COMPONENTNOTFOUND}},
      {"negative",
       fixture::header(20, -5, 2),
       {WINCODEC_ERR_UNKNOWNIMAGEFORMAT, WINCODEC_ERR_BADHEADER, WINCODEC_ERR_COMPONENTNOTFOUND}},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.write(std::string(c.name) + ".dat", c.bytes);
    Com<IWICBitmapDecoder> decoder;
    const HRESULT result = decoderFor(path, decoder.put());
    EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), result), c.accepted.end())
        << c.name << ": " << std::hex << result;

    // The codec's own decoder, created for its container format.
    Com<IWICBitmapDecoder> direct;
    ASSERT_EQ(CoCreateInstance(kDecoderClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                               direct.putVoid()),
              S_OK);
    Com<IStream> stream;
    ASSERT_EQ(SHCreateStreamOnFileW(wide(path).c_str(), STGM_READ, stream.put()), S_OK);
    DWORD capability = 1;
    EXPECT_EQ(direct->QueryCapability(stream.get(), &capability), S_OK);
    EXPECT_EQ(capability, 0u) << c.name;
    const HRESULT initialised = direct->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand);
    EXPECT_TRUE(initialised == WINCODEC_ERR_UNKNOWNIMAGEFORMAT ||
                initialised == WINCODEC_ERR_BADHEADER)
        << c.name << ": " << std::hex << initialised;
  }
}

// Explorer's way: the handler created from a single-threaded apartment,
// given the file's stream, asked for a bitmap no larger than cx.
struct Thumbnail {
  HRESULT result = E_FAIL;
  LONG width = 0, height = 0;  // the lines run top down: the pixels are compared as such
  WORD bits = 0;
  WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
  std::vector<uint8_t> bgra;
};

Thumbnail thumbnailOf(const std::string& path, UINT cx) {
  Thumbnail t;
  IUnknown* handler = nullptr;
  t.result = CoCreateInstance(kThumbnailClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&handler));
  if (FAILED(t.result)) return t;
  IInitializeWithStream* init = nullptr;
  IThumbnailProvider* provider = nullptr;
  Com<IStream> stream;
  t.result =
      handler->QueryInterface(__uuidof(IInitializeWithStream), reinterpret_cast<void**>(&init));
  if (SUCCEEDED(t.result))
    t.result =
        handler->QueryInterface(__uuidof(IThumbnailProvider), reinterpret_cast<void**>(&provider));
  if (SUCCEEDED(t.result))
    t.result = SHCreateStreamOnFileW(wide(path).c_str(), STGM_READ, stream.put());
  if (SUCCEEDED(t.result)) t.result = init->Initialize(stream.get(), STGM_READ);
  HBITMAP bitmap = nullptr;
  if (SUCCEEDED(t.result)) t.result = provider->GetThumbnail(cx, &bitmap, &t.alpha);
  if (SUCCEEDED(t.result) && bitmap != nullptr) {
    DIBSECTION dib{};
    if (GetObjectW(bitmap, sizeof dib, &dib) == sizeof dib) {
      t.width = dib.dsBmih.biWidth;
      t.height = dib.dsBmih.biHeight < 0 ? -dib.dsBmih.biHeight : dib.dsBmih.biHeight;
      t.bits = dib.dsBmih.biBitCount;
      const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
      t.bgra.assign(bits, bits + 4 * static_cast<std::size_t>(t.width) * t.height);
    }
    DeleteObject(bitmap);
  }
  if (provider != nullptr) provider->Release();
  if (init != nullptr) init->Release();
  handler->Release();
  return t;
}

TEST_F(Wic, ThumbnailsKeepTheShapeAndSmallPicturesExactly) {
  for (const fixture::NamedTileset& file : fixture::pictureTable()) {
    const std::string path = dir_.write(file.name + ".dat", file.bytes);
    const fixture::PluginPicture expected = fixture::pluginPicture(path);
    const Thumbnail full = thumbnailOf(path, 512);
    ASSERT_EQ(full.result, S_OK) << file.name;
    EXPECT_EQ(full.alpha, WTSAT_ARGB);
    EXPECT_EQ(full.bits, 32);
    ASSERT_EQ(full.width, expected.width) << file.name;
    ASSERT_EQ(full.height, expected.height) << file.name;
    for (std::size_t p = 0; p < full.bgra.size(); p += 4) {
      const uint8_t* want = &expected.rgba[p];
      ASSERT_EQ(full.bgra[p + 3], want[3]) << file.name << ", pixel " << p / 4;
      if (want[3] == 255) {
        ASSERT_TRUE(full.bgra[p] == want[2] && full.bgra[p + 1] == want[1] &&
                    full.bgra[p + 2] == want[0])
            << file.name << ", pixel " << p / 4;
      }
    }
    const Thumbnail small = thumbnailOf(path, 64);
    ASSERT_EQ(small.result, S_OK) << file.name;
    // The longer side 64 (or the picture's own, when smaller), the shorter in
    // proportion, to the nearest pixel.
    const double scale = std::min(1.0, 64.0 / std::max(expected.width, expected.height));
    EXPECT_NEAR(small.width, expected.width * scale, 1.0) << file.name;
    EXPECT_NEAR(small.height, expected.height * scale, 1.0) << file.name;
  }
  const std::string bad = dir_.write("bad.dat", fixture::header(19, 4, 1));
  EXPECT_TRUE(FAILED(thumbnailOf(bad, 64).result));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Explorer's thumbnail handlers live in a single-threaded apartment.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
