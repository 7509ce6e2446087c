// A tile type or count as a front end finds it: asked for by its caller (Qt's
// subtype, a save option, a command-line option, a procedure's argument) or
// recorded with a picture read from a tileset (Qt's image text, a pixbuf's
// options, GIMP's parasite, a PNG's text). Every one is read by one rule,
// here: text is a whole decimal number, with nothing around it, and a value
// that is anything else, or out of range, is refused with a reason that
// names where it came from. Reading allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "status.h"

namespace tst {

class GivenSetting {
 public:
  // Nothing given.
  GivenSetting() = default;
  // A caller's number, by the convention of every integer interface here:
  // 0 is nothing given, anything else a value no one is named for. (So a
  // SaveRequest's fields take plain integers.)
  GivenSetting(int32_t value)  // NOLINT: implicit on purpose, for integer callers
      : kind_(value == 0 ? Kind::kNone : Kind::kNumber), number_(value) {}

  // A number `where` gave: any value is given, 0 included. With no `where`,
  // a refusal is the encoder's own ("there is no tile type 9").
  static GivenSetting number(int64_t value, const char* where);
  // Text `where` gave, `size` bytes (no terminator needed); a null `text` is
  // nothing given. The text and `where` are borrowed: they must outlive the
  // reading (for a save, the call to saveTileset).
  static GivenSetting text(const char* text, std::size_t size, const char* where);
  // Text up to its terminating nul; null is nothing given.
  static GivenSetting text(const char* text, const char* where);

  bool given() const { return kind_ != Kind::kNone; }

 private:
  friend Status readTileType(const GivenSetting&, int32_t&);
  friend Status readTileCount(const GivenSetting&, int32_t&);
  // The value, from `low` to `high`; `type` says which refusal to give.
  Status read(int32_t low, int32_t high, bool type, int32_t& out) const;

  enum class Kind : uint8_t { kNone, kNumber, kText };
  Kind kind_ = Kind::kNone;
  int64_t number_ = 0;
  const char* text_ = nullptr;
  std::size_t size_ = 0;
  const char* where_ = nullptr;
};

// The setting read as a tile type (kFirstTileType to kLastTileType) or a tile
// count (kFirstTileCount to kMaxTileCount): kOk with the value, 0 when
// nothing was given; or kNoSuchTileType / kTileCountRange, whose sentence
// names where it came from: `the PNG's tile-type record is "7", not a tile
// type from 1 to 6`.
Status readTileType(const GivenSetting& given, int32_t& type);
Status readTileCount(const GivenSetting& given, int32_t& count);

}  // namespace tst
