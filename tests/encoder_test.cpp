// The encoder against the reader: a complete file read and written comes
// back byte for byte, and any picture the reader gives comes back pixel for
// pixel; what cannot be a tileset is refused with the first pixel or the size
// that keeps it from being one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "loaded_plugin.h"
#include "memory_source.h"
#include "tileset_decoder.h"
#include "tileset_encoder.h"
#include "tileset_files.h"

namespace {

using fixture::Bytes;
using Code = tst::Status::Code;

// The reader's picture of a file, through the core (whose pictures equal the
// plug-in's lines; the fixture table is checked against the plug-in itself).
struct Picture {
  int32_t width = 0, height = 0, tileType = 0, tileCount = 0;
  std::vector<uint8_t> rgba;
  tst::PictureView view() const {
    return {rgba.data(), width, height, 4 * static_cast<std::size_t>(width)};
  }
};

Picture decode(const Bytes& file) {
  tst::MemorySource source(file.data(), file.size());
  tst::Decoder decoder(source);
  Picture p;
  if (!decoder.readHeader().isOk()) return p;
  p.width = decoder.geometry().width;
  p.height = decoder.geometry().height;
  p.tileType = decoder.info().header.tileType;
  p.tileCount = decoder.info().header.tileCount;
  p.rgba.resize(4 * static_cast<std::size_t>(p.width) * p.height);
  EXPECT_TRUE(decoder.decodeImage(p.rgba.data(), 4 * static_cast<std::size_t>(p.width)).isOk());
  return p;
}

Bytes encode(const Picture& p, tst::Status* status = nullptr) {
  tst::TilesetBytes file;
  const tst::Status s = tst::encodeTileset(p.view(), {p.tileType, p.tileCount, 0}, file);
  if (status != nullptr) *status = s;
  EXPECT_TRUE(status != nullptr || s.isOk()) << tst::describe(s);
  return Bytes(file.data(), file.data() + file.size());
}

TEST(EncoderLaws, CompleteFilesComeBackByteForByte) {
  for (int16_t type = 1; type <= 6; ++type) {
    for (int16_t count : {1, 2, 8, 9, 10, 17, 18, 19, 27, 28, 100, 1000, 32767}) {
      if (count == 32767 && type > 2) continue;  // the largest twice is enough
      const Bytes file = fixture::tileset(count, type, -1, count % 7);
      const Bytes again = encode(decode(file));
      ASSERT_EQ(again.size(), file.size()) << "type " << type << ", " << count << " tiles";
      EXPECT_TRUE(again == file) << "type " << type << ", " << count << " tiles";
    }
  }
}

TEST(EncoderLaws, EveryPictureTheReaderGivesComesBackPixelForPixel) {
  // The fixture table (short files, bytes past the count, cut pixels), each
  // against the plug-in's own lines.
  fixture::ScratchDir dir;
  for (const fixture::NamedTileset& t : fixture::pictureTable()) {
    const std::string path = dir.write(t.name + ".tst", t.bytes);
    const fixture::PluginPicture plugin = fixture::pluginPicture(path);
    Picture p = decode(t.bytes);
    ASSERT_TRUE(p.rgba == plugin.rgba) << t.name;
    const Bytes file = encode(p);
    const std::string again = dir.write(t.name + "-again.tst", file);
    EXPECT_TRUE(fixture::pluginPicture(again).rgba == plugin.rgba) << t.name;
  }
  // Random pictures of every layout: opaque pixels of any colour but the
  // key, transparent ones, and whole empty places.
  std::mt19937 random(99);
  for (int16_t type : {1, 2}) {
    for (int16_t count : {1, 5, 9, 10, 13, 18, 19, 40}) {
      Picture p;
      p.tileType = type;
      p.tileCount = count;
      const tst::PictureGeometry g = tst::layOut(fixture::tileSizeOf(type), count);
      p.width = g.width;
      p.height = g.height;
      for (int32_t i = 0; i < g.width * g.height; ++i) {
        const uint32_t r = random();
        const bool transparent = r % 5 == 0 || (i / 16) % 7 == 3;
        const uint8_t red = static_cast<uint8_t>(r >> 8) | 3;  // never the key
        if (transparent) {
          p.rgba.insert(p.rgba.end(), {0, 1, 2, 0});
        } else {
          p.rgba.insert(p.rgba.end(),
                        {red, static_cast<uint8_t>(r >> 16), static_cast<uint8_t>(r >> 24), 255});
        }
      }
      const Picture back = decode(encode(p));
      EXPECT_TRUE(back.rgba == p.rgba) << "type " << type << ", " << count << " tiles";
    }
  }
}

TEST(EncoderLaws, PlacesPastTheCountAreWrittenOnlyWhenTheyShowSomething) {
  // Ten small tiles: 18 places a row, 2 rows. An opaque pixel in place 25
  // makes the file hold 26 tiles; with none past the count it holds 10.
  Picture p = decode(fixture::tileset(10, 2, 10));
  EXPECT_EQ(encode(p).size(), 6u + 10 * 16 * 16 * 3);
  const int x = (25 % 18) * 16 + 3, y = (25 / 18) * 16 + 5;
  uint8_t* pixel = &p.rgba[4 * (static_cast<std::size_t>(y) * p.width + x)];
  pixel[0] = 200, pixel[1] = 100, pixel[2] = 50, pixel[3] = 255;
  const Bytes file = encode(p);
  EXPECT_EQ(file.size(), 6u + 26 * 16 * 16 * 3);
  EXPECT_TRUE(decode(file).rgba == p.rgba);
}

TEST(EncoderRefuses, WhatCannotBeATilesetWithTheReason) {
  const Picture good = decode(fixture::tileset(12, 1));  // 288 x 64
  struct Case {
    const char* what;
    int32_t type, count, cutoff;
    std::function<void(Picture&)> change;
    Code code;
    std::string sentence;
  };
  const auto at = [](Picture& p, int x, int y) {
    return &p.rgba[4 * (static_cast<std::size_t>(y) * p.width + x)];
  };
  const std::vector<Case> cases = {
      {"partial alpha", 1, 12, 0,
       [&](Picture& p) {
         at(p, 7, 40)[3] = 128;
         at(p, 3, 50)[3] = 1;
       },
       Code::kPartialAlpha,
       "the pixel at (7, 40) has alpha 128: a tileset's pixels are opaque (255) or transparent "
       "(0)"},
      {"opaque key colour", 1, 12, 0,
       [&](Picture& p) { std::memcpy(at(p, 100, 2), "\x00\x01\x02\xFF", 4); },
       Code::kOpaqueKeyColour,
       "the pixel at (100, 2) is opaque in the colour 0, 1, 2, which a tileset keeps for "
       "transparent pixels"},
      {"a cutoff makes the key colour opaque", 1, 12, 100,
       [&](Picture& p) { std::memcpy(at(p, 5, 6), "\x00\x01\x02\x80", 4); }, Code::kOpaqueKeyColour,
       "the pixel at (5, 6) is opaque in the colour 0, 1, 2, which a tileset keeps for "
       "transparent pixels"},
      {"another count's size", 1, 20, 0, nullptr, Code::kSizeFitsNotCount,
       "a 288 x 64 picture is no tileset of 20 tiles of 32 pixels, which is 288 x 96"},
      {"small tiles' size", 2, 12, 0, nullptr, Code::kSizeFitsNotCount,
       "a 288 x 64 picture is no tileset of 12 tiles of 16 pixels, which is 288 x 32"},
      {"too many tiles", 1, 32768, 0, nullptr, Code::kTileCountRange,
       "a tileset holds 1 to 32767 tiles, not 32768"},
      {"no tiles", 1, 0, 0, nullptr, Code::kTileCountRange,
       "a tileset holds 1 to 32767 tiles, not 0"},
      {"no such type", 7, 12, 0, nullptr, Code::kNoSuchTileType,
       "there is no tile type 7: the types are 1 to 6"},
  };
  for (const Case& c : cases) {
    Picture p = good;
    if (c.change) c.change(p);
    tst::TilesetBytes file;
    const tst::Status status = tst::encodeTileset(p.view(), {c.type, c.count, c.cutoff}, file);
    EXPECT_EQ(status.code(), c.code) << c.what;
    EXPECT_EQ(tst::describe(status), c.sentence) << c.what;
    EXPECT_EQ(file.size(), 0u) << c.what << ": nothing is made";
  }
}

TEST(EncoderAlpha, ACutoffChoosesOpaqueOrTransparent) {
  Picture p = decode(fixture::tileset(3, 2));
  p.rgba[3] = 127;  // below: transparent
  p.rgba[7] = 128;  // at: opaque
  p.rgba[11] = 0;
  tst::TilesetBytes file;
  ASSERT_TRUE(tst::encodeTileset(p.view(), {2, 3, 128}, file).isOk());
  const Picture back = decode(Bytes(file.data(), file.data() + file.size()));
  EXPECT_EQ(std::vector<uint8_t>(back.rgba.begin(), back.rgba.begin() + 12),
            (std::vector<uint8_t>{0, 1, 2, 0, p.rgba[4], p.rgba[5], p.rgba[6], 255, 0, 1, 2, 0}));
}

TEST(StripEncoder, BothPathsAgreeOnBytesTilesAndFaults) {
  std::mt19937 random(5);
  for (const int32_t tileSize : {32, 16}) {
    for (int round = 0; round < 20; ++round) {
      const int32_t width = tileSize == 32 ? 288 : 144;
      std::vector<uint8_t> lines(4 * static_cast<std::size_t>(width) * tileSize);
      for (std::size_t i = 0; i < lines.size(); i += 4) {
        const uint32_t r = random();
        const bool opaque = (r & 3) != 0 && (i / 4 / tileSize) % 3 != 1;
        lines[i] = static_cast<uint8_t>(r >> 8) | 8, lines[i + 1] = static_cast<uint8_t>(r >> 16);
        lines[i + 2] = static_cast<uint8_t>(r >> 24), lines[i + 3] = opaque ? 255 : 0;
      }
      if (round % 4 == 1) lines.at(4 * (5 * width + 77) + 3) = 9;  // a fault
      if (round % 4 == 2) std::memcpy(&lines[4 * (9 * width + 3)], "\x00\x01\x02\xFF", 4);
      const tst::AlphaCutoff cutoff = round % 4 == 3 ? 100 : 0;
      std::vector<uint8_t> portable(3 * lines.size() / 4), fast(portable.size());
      bool portableTiles[18] = {}, fastTiles[18] = {};
      const tst::Status a =
          tst::encodeStrip(tst::DecodePath::kPortable, lines.data(), 4 * width, width, tileSize,
                           cutoff, 64, portable.data(), portableTiles);
      const tst::Status b = tst::encodeStrip(tst::fastestDecodePath(), lines.data(), 4 * width,
                                             width, tileSize, cutoff, 64, fast.data(), fastTiles);
      ASSERT_EQ(tst::describe(a), tst::describe(b)) << "round " << round;
      EXPECT_EQ(a.isOk(), round % 4 == 0 || round % 4 == 3) << "round " << round;
      // The fault is named by its place in the picture: the strip's lines
      // begin at line 64.
      if (round % 4 == 1) {
        EXPECT_EQ(tst::describe(a).find("the pixel at (77, 69) has alpha 9"), 0u);
      }
      if (round % 4 == 2) {
        EXPECT_EQ(tst::describe(a).find("the pixel at (3, 73) is opaque"), 0u);
      }
      if (!a.isOk()) continue;
      EXPECT_TRUE(portable == fast) << "round " << round;
      EXPECT_TRUE(std::equal(portableTiles, portableTiles + 18, fastTiles)) << "round " << round;
    }
  }
}

TEST(TileCountChoice, FromTheSizeAndTheLastPlaceThatShowsAnything) {
  struct Case {
    int16_t type, fileCount;
    int tilesStored;
    int32_t expected;  // 0: refused
  };
  const Case cases[] = {
      {1, 5, 5, 5},     // one row: the width says it
      {1, 9, 9, 9},     // 288 x 32: nine
      {1, 14, 14, 14},  // 288 x 64: ten to eighteen; the last non-empty place
      {1, 14, 3, 10},   // only three shown: the fewest the height allows
      {2, 12, 12, 12},  // small tiles, 288 x 32: ten to eighteen
      {2, 12, 30, 0},   // shown past the most the size counts: the caller says
  };
  // Chosen by a save that is told the type alone, in the pass that encodes.
  const auto save = [](const tst::PictureView& view, int32_t type, tst::TilesetBytes& file,
                       tst::EncodeSettings& settled) {
    tst::SaveRequest request;
    request.tileType = type;
    return tst::saveTileset(view, request, file, &settled);
  };
  for (const Case& c : cases) {
    const Picture p = decode(fixture::tileset(c.fileCount, c.type, c.tilesStored));
    tst::TilesetBytes file;
    tst::EncodeSettings settled;
    const tst::Status status = save(p.view(), c.type, file, settled);
    if (c.expected == 0) {
      EXPECT_EQ(status.code(), Code::kCountNeeded) << c.fileCount;
      EXPECT_NE(tst::describe(status).find("the tile count must be given"), std::string::npos);
      EXPECT_EQ(file.size(), 0u);
    } else {
      EXPECT_TRUE(status.isOk()) << tst::describe(status);
      EXPECT_EQ(settled.tileCount, c.expected)
          << "type " << c.type << ", " << c.tilesStored << " stored";
      const Picture back = decode(Bytes(file.data(), file.data() + file.size()));
      EXPECT_EQ(back.tileCount, c.expected);
      EXPECT_TRUE(back.rgba == p.rgba) << "the file is not the picture";
    }
  }
  EXPECT_EQ(tst::chooseTileType(288, 64), 1);
  EXPECT_EQ(tst::chooseTileType(48, 16), 2);
  EXPECT_EQ(tst::chooseTileType(300, 64), 0);
  std::vector<uint8_t> odd(4 * 100 * 30);
  tst::TilesetBytes file;
  tst::EncodeSettings settled;
  const tst::Status status = save({odd.data(), 100, 30, 400}, 1, file, settled);
  EXPECT_EQ(tst::describe(status),
            "a 100 x 30 picture is no tileset: a picture of 32-pixel tiles is 32 to 288 pixels "
            "wide in steps of 32 and 32 high, or 288 wide and a multiple of 32 from 32 high");
}

}  // namespace
