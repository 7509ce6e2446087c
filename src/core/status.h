// The one outcome every core call reports, and the sentence that tells a
// person what it means. Front ends show the sentence after their own prefix
// (the program's name, the file's) and map the code to their host's error in
// one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tst {

class Status {
 public:
  enum class Code : uint8_t {
    kOk,
    // Not a tileset: the header says so.
    kTooShort,      // the input ended inside the header
    kBadVersion,    // the version field is not 20
    kBadTileType,   // the tile type is not 1 to 6
    kBadTileCount,  // the tile count is 0 or below
    // The input or the machine failed while a tileset was read.
    kInputFailed,  // the source could not be read; reason() says why
    kInputShrank,  // a measured input held fewer bytes when it was read
    kOutOfMemory,
    kOutputFailed,  // the caller's sink refused a line
    // A picture that cannot become a tileset.
    kNoSuchTileType,    // the tile type asked for is not 1 to 6
    kTileCountRange,    // the tile count asked for is not 1 to 32,767
    kSizeFitsNoCount,   // no tile count lays out a picture of this size
    kSizeFitsNotCount,  // the tile count asked for lays out another size
    kPartialAlpha,      // a pixel is neither opaque nor transparent
    kOpaqueKeyColour,   // an opaque pixel has the transparent colour's bytes
    kCountNeeded,       // the picture alone cannot tell the tile count
    kTypeNeeded,        // nothing says the tile type
  };

  Status() { reason_[0] = '\0'; }
  static Status ok() { return {}; }
  static Status tooShort(int64_t bytes) { return {Code::kTooShort, bytes}; }
  static Status badVersion(int64_t version) { return {Code::kBadVersion, version}; }
  static Status badTileType(int64_t type) { return {Code::kBadTileType, type}; }
  static Status badTileCount(int64_t count) { return {Code::kBadTileCount, count}; }
  // `reason` is kept (its first 119 bytes), so that a status can be copied
  // and returned without allocating.
  static Status inputFailed(const char* reason);
  static Status inputShrank(int64_t from, int64_t to) { return {Code::kInputShrank, from, to}; }
  // A picture of width x height did not fit; 0 x 0 when no picture was sized.
  static Status outOfMemory(int64_t width = 0, int64_t height = 0) {
    return {Code::kOutOfMemory, width, height};
  }
  static Status outputFailed() { return {Code::kOutputFailed}; }
  static Status noSuchTileType(int64_t type) { return {Code::kNoSuchTileType, type}; }
  static Status tileCountRange(int64_t count) { return {Code::kTileCountRange, count}; }
  // The same two, for a value something named gave: `where` ("Qt's
  // subtype", "the PNG's tile-type record") gave `shown` (text in quotes, or
  // a number), read as `value` (0 when it is no number at all). Both are
  // kept (their first bytes), as an input failure's reason is.
  static Status givenTileType(const char* where, const char* shown, int64_t value);
  static Status givenTileCount(const char* where, const char* shown, int64_t value);
  static Status sizeFitsNoCount(int64_t width, int64_t height, int64_t tileSize) {
    return {Code::kSizeFitsNoCount, width, height, tileSize};
  }
  // The picture is width x height; `count` tiles of `tileSize` make another.
  static Status sizeFitsNotCount(int64_t width, int64_t height, int64_t tileSize, int64_t count) {
    return {Code::kSizeFitsNotCount, width, height, tileSize, count};
  }
  static Status partialAlpha(int64_t x, int64_t y, int64_t alpha) {
    return {Code::kPartialAlpha, x, y, alpha};
  }
  static Status opaqueKeyColour(int64_t x, int64_t y) { return {Code::kOpaqueKeyColour, x, y}; }
  // Opaque pixels lie in place `place`, past the `most` tiles the size holds.
  static Status countNeeded(int64_t place, int64_t most) {
    return {Code::kCountNeeded, place, most};
  }
  static Status typeNeeded() { return {Code::kTypeNeeded}; }

  Code code() const { return code_; }
  bool isOk() const { return code_ == Code::kOk; }
  // Whether the input is no tileset at all, rather than one that failed.
  bool notATileset() const { return code_ >= Code::kTooShort && code_ <= Code::kBadTileCount; }
  int64_t value(int index) const { return values_[index]; }
  const char* reason() const { return reason_; }
  // What gave a refused tile type or count, and the value as it was given;
  // "" for every other status and for a value no one named.
  const char* origin() const { return hasOrigin() ? reason_ : ""; }
  const char* shownValue() const;

 private:
  Status(Code code, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0)
      : code_(code), values_{a, b, c, d} {
    reason_[0] = '\0';
  }

  static Status given(Code code, const char* where, const char* shown, int64_t value);
  bool hasOrigin() const {
    return (code_ == Code::kNoSuchTileType || code_ == Code::kTileCountRange) && reason_[0] != '\0';
  }

  Code code_ = Code::kOk;
  int64_t values_[4] = {0, 0, 0, 0};
  // Only as much is written as the reason takes: an ok status, made for
  // every line a host asks for, stays cheap. A given value's origin and
  // shown value lie here one after the other, each ending in a nul.
  char reason_[120];
};

// The status in words, naming the field and its value where there is one:
// "not a Brackenfold tileset: the version field is 19, not 20". Empty for
// kOk.
std::string describe(const Status& status);

// The code's stable name ("TOO_SHORT", "PARTIAL_ALPHA", ...), which the
// libraries' users branch on: a name once given is never changed. Several
// codes share a name where a user cannot tell them apart by what to do.
const char* codeName(Status::Code code);

}  // namespace tst
