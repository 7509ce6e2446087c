// Making a tileset from a picture: the exact inverse of the reader. The
// picture's tile places, in reading order, become the file's tiles; places
// past the tile count that hold opaque pixels are written after the counted
// tiles, where the reader shows them from, and wholly transparent places at
// the end are left out. So a complete file read and written comes back byte
// for byte, and any picture the reader gives comes back pixel for pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "given_setting.h"
#include "picture_geometry.h"
#include "status.h"
#include "strip_encoder.h"

namespace tst {

// A picture the caller holds: width x height RGBA pixels, `stride` bytes
// from one line to the next.
struct PictureView {
  const uint8_t* pixels;
  int32_t width;
  int32_t height;
  std::size_t stride;
};

struct EncodeSettings {
  int32_t tileType = 0;   // kFirstTileType to kLastTileType
  int32_t tileCount = 0;  // kFirstTileCount to kMaxTileCount
  AlphaCutoff alphaCutoff = 0;
};

struct SaveRequest;

// A tileset file's bytes.
class TilesetBytes {
 public:
  const uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // Hands the bytes to the caller, who frees them with delete[], and leaves
  // this empty: a library gives its caller the file without a copy.
  std::unique_ptr<uint8_t[]> release() {
    size_ = 0;
    return std::move(bytes_);
  }

 private:
  friend Status encodeTileset(const PictureView&, const EncodeSettings&, TilesetBytes&);
  friend Status saveTileset(const PictureView&, const SaveRequest&, TilesetBytes&, EncodeSettings*);
  std::unique_ptr<uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// Encodes `picture` as a tileset of the settings' type and count: kOk with
// `file` filled, or why it cannot be (the type, the count, the size, the
// first pixel that cannot be kept), with `file` left empty.
Status encodeTileset(const PictureView& picture, const EncodeSettings& settings,
                     TilesetBytes& file);

// The tile counts whose picture of `tileSize`-pixel tiles is width x height.
struct CountRange {
  int32_t fewest = 1, most = 0;  // none when most < fewest
  bool empty() const { return most < fewest; }
};
CountRange countsThatFit(int32_t tileSize, int32_t width, int32_t height);

// The tile type a picture that never was a tileset takes from its size: 1
// (32-pixel tiles) where its size allows that, else 2 (16-pixel tiles), else
// 0.
int32_t chooseTileType(int32_t width, int32_t height);

// What a front end knows when it saves a picture: the type and count its
// caller asked for, and those the picture recorded when it was read from a
// tileset, each as it was given (see GivenSetting: plain integers, 0 for
// none, convert to it). The rule every front end shares:
//   - the type is the one asked for, else the one recorded, else (where
//     chooseType allows) the one the picture's size fits (chooseTileType);
//   - the count is the one asked for, else the one recorded, where the record
//     says no type or the type used (a count given without a type applies to
//     the type given), else the one the picture shows: the fewest its size
//     allows, or more, to count the last tile place that holds an opaque
//     pixel (kCountNeeded where that lies past the most the size counts:
//     only the caller can say whether such places are tiles);
//   - every value the rule uses is read strictly (readTileType,
//     readTileCount), and one that is malformed or out of range is refused
//     with a reason naming where it came from. A record the request
//     overrides is not read: an image's stray text cannot block a save its
//     caller spelled out.
struct SaveRequest {
  GivenSetting tileType, tileCount;          // asked for
  GivenSetting recordedType, recordedCount;  // recorded with the picture
  AlphaCutoff alphaCutoff = 0;
  bool chooseType = true;  // false: a type neither asked for nor recorded is kTypeNeeded
};

// The request read by that rule, before any picture is looked at: kOk with
// the type and count it settles (0 for each the picture must choose), or the
// refusal of a value it uses. A front end may call it to refuse a request
// before it does any other work; saveTileset calls it too.
Status readSaveRequest(const SaveRequest& request, EncodeSettings& settings);

// What a front end that saves calls: the settings settled for `request`,
// then the picture encoded with them. A count the picture must choose is
// chosen in the pass that encodes it, which reads each pixel once: the file
// is always the encoding of the pixels as that pass read them, even where
// another thread changes the picture meanwhile. `settled`, when given, says
// which type and count were used.
Status saveTileset(const PictureView& picture, const SaveRequest& request, TilesetBytes& file,
                   EncodeSettings* settled = nullptr);

}  // namespace tst
