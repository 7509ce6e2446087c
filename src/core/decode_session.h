// Decoding one tileset from its bytes in order, front to back: the header
// first, checked as soon as it is whole, then each strip gathered and
// decoded into picture lines exactly as the plug-in hands them to its host.
// Bytes are pushed in pieces of any size as they arrive, or pulled through
// a ByteSource. The session alone decides what the end of the input means:
// once it has ended, a header it cut short is a fault, and every strip byte
// it did not give is the key colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "byte_source.h"
#include "header_check.h"
#include "strip_buffer.h"

namespace tst {

class DecodeSession {
 public:
  // With `keepsLines`, strips can be decoded into the session's own lines
  // (decodeStrip()); without, only into the caller's memory.
  explicit DecodeSession(bool keepsLines = false) : keepsLines_(keepsLines) {}

  // Takes bytes from the front of `data` and returns how many it took. It
  // stops after the last header byte, so the caller can act on the header
  // before any strip; and it takes nothing while a gathered strip waits to
  // be decoded, once the header is faulty, once the input has ended, or
  // once every strip is decoded (what follows the picture is never shown).
  // Throws std::bad_alloc when the strip buffer cannot be had.
  std::size_t push(const uint8_t* data, std::size_t size);

  // Reads from `source` until the header is checked (when it is not yet) or
  // else until a strip is ready or the input has ended. False when the
  // source failed. Throws std::bad_alloc as push does.
  bool pull(ByteSource& source);

  // The input has ended: no more bytes will come.
  void endInput();
  bool inputEnded() const { return ended_; }

  // Whether the header is settled: whole, or cut short by the end.
  bool headerChecked() const { return checked_; }
  const HeaderCheck& header() const { return header_; }
  bool faulty() const { return checked_ && !header_.ok(); }
  const PictureGeometry& geometry() const { return header_.geometry; }

  // Whether the next strip can be decoded: gathered whole, or the input
  // ended before it was.
  bool stripReady() const;
  bool finished() const;
  // First picture line of the next strip (the height once finished).
  int32_t nextLine() const { return stripIndex_ * header_.geometry.tileSize; }

  // Decodes the next strip into tileSize lines `stride` bytes apart, and
  // moves on. Called when stripReady() is false it does nothing.
  void decodeStripInto(uint8_t* out, std::size_t stride);
  // The same into the session's own lines (see the constructor); returns the
  // first, lineBytes() apart, or null when no strip was ready.
  const uint8_t* decodeStrip();

 private:
  // Where the next bytes go, and how many more are wanted there now.
  uint8_t* room();
  std::size_t roomLeft() const;
  void advance(std::size_t bytes);
  void checkTheHeader();

  bool keepsLines_;
  uint8_t headerBytes_[kHeaderSize] = {};
  std::size_t headerGathered_ = 0;
  bool checked_ = false;
  bool ended_ = false;
  HeaderCheck header_;
  std::optional<StripBuffer> strip_;
  std::size_t stripGathered_ = 0;
  int32_t stripIndex_ = 0;
};

}  // namespace tst
