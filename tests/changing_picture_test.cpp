// The encoder over a picture that changes while it is read, as a caller's
// buffer does when another thread writes it (Python releases the GIL while
// the core encodes a bytearray). Whatever the moment of the change, a save
// either refuses the pixels it read or gives the encoding of one picture:
// never success with no file, never a header that counts another picture's
// tiles.
//
// The change comes at a chosen moment by construction: the picture lies in
// pages of its own, one of which is a trip wire (no access); the first read
// of that page changes the picture, then lets the read go on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "memory_source.h"
#include "tileset_decoder.h"
#include "tileset_encoder.h"
#include "tileset_files.h"

namespace {

using Code = tst::Status::Code;
using Pixels = std::vector<uint8_t>;

class ChangingPicture;
// The picture whose trip wire is set: a signal handler has no other way to
// find it. One at a time, on the test's thread.
ChangingPicture* armed = nullptr;

class ChangingPicture {
 public:
  // `pixels` (width x height RGBA) in pages of their own; the first read of
  // the page that holds byte `tripAt` of them runs `change` on them first.
  ChangingPicture(const Pixels& pixels, int32_t width, int32_t height, std::size_t tripAt,
                  std::function<void(uint8_t*)> change)
      : width_(width), height_(height), change_(std::move(change)) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size_ = (pixels.size() + page_ - 1) / page_ * page_;
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    memory_ = static_cast<uint8_t*>(memory);
    std::memcpy(memory_, pixels.data(), pixels.size());
    trip_ = memory_ + tripAt / page_ * page_;
    struct sigaction action = {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    armed = this;
    sigaction(SIGSEGV, &action, &before_);
    mprotect(trip_, page_, PROT_NONE);
  }
  ~ChangingPicture() {
    sigaction(SIGSEGV, &before_, nullptr);
    armed = nullptr;
    if (memory_ != nullptr) munmap(memory_, size_);
  }
  ChangingPicture(const ChangingPicture&) = delete;
  ChangingPicture& operator=(const ChangingPicture&) = delete;

  bool ready() const { return memory_ != nullptr; }
  bool tripped() const { return tripped_; }
  tst::PictureView view() const {
    return {memory_, width_, height_, 4 * static_cast<std::size_t>(width_)};
  }

 private:
  static void onFault(int, siginfo_t* info, void*) {
    ChangingPicture* p = armed;
    const auto* at = static_cast<const uint8_t*>(info->si_addr);
    if (p == nullptr || p->tripped_ || at < p->trip_ || at >= p->trip_ + p->page_) {
      // Not the trip wire: the fault comes again, to the handler before.
      if (p != nullptr) {
        sigaction(SIGSEGV, &p->before_, nullptr);
      } else {
        signal(SIGSEGV, SIG_DFL);
      }
      return;
    }
    mprotect(p->trip_, p->page_, PROT_READ | PROT_WRITE);
    p->change_(p->memory_);
    p->tripped_ = true;
  }

  int32_t width_, height_;
  std::function<void(uint8_t*)> change_;
  std::size_t page_ = 0, size_ = 0;
  uint8_t* memory_ = nullptr;
  uint8_t* trip_ = nullptr;
  volatile bool tripped_ = false;
  struct sigaction before_ = {};
};

Pixels decoded(const fixture::Bytes& file) {
  tst::MemorySource source(file.data(), file.size());
  tst::Decoder decoder(source);
  EXPECT_TRUE(decoder.readHeader().isOk());
  Pixels rgba(4 * static_cast<std::size_t>(decoder.geometry().width) * decoder.geometry().height);
  EXPECT_TRUE(decoder.decodeImage(rgba.data(), 4 * decoder.geometry().width).isOk());
  return rgba;
}

void setPixel(uint8_t* rgba, int32_t width, int32_t x, int32_t y, const uint8_t (&pixel)[4]) {
  std::memcpy(rgba + 4 * (static_cast<std::size_t>(y) * width + x), pixel, 4);
}

// Tile place `place` of a 288-wide picture of 32-pixel tiles, all transparent.
void clearPlace(uint8_t* rgba, int32_t place) {
  const uint8_t clear[4] = {0, 1, 2, 0};
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x)
      setPixel(rgba, 288, place % 9 * 32 + x, place / 9 * 32 + y, clear);
  }
}

tst::Status save(const tst::PictureView& view, const tst::SaveRequest& request,
                 fixture::Bytes& file, tst::EncodeSettings& settled) {
  tst::TilesetBytes bytes;
  const tst::Status status = tst::saveTileset(view, request, bytes, &settled);
  file.assign(bytes.data(), bytes.data() + bytes.size());
  return status;
}

struct Case {
  const char* what;
  int16_t tiles;                         // a tileset of 32-pixel tiles, each showing something
  std::function<void(uint8_t*)> before;  // the picture as the save begins
  std::size_t tripAt;                    // the byte whose first read changes it
  std::function<void(uint8_t*)> change;
  int32_t askedCount;  // 0: the picture's count
};

TEST(ChangingPicture, ASaveGivesTheEncodingOfThePixelsItRead) {
  const uint8_t halfAlpha[4] = {9, 9, 9, 128}, opaque[4] = {9, 9, 9, 255};
  const Case cases[] = {
      // One strip, 36,864 bytes: the fast path reads pixel (0, 0), then
      // the strip's last lines, whose page is the trip wire, where the
      // pixel is mended. The fault it saw must not vanish into an empty
      // file.
      {"a fault mended after it was seen", 9,
       [&](uint8_t* p) { setPixel(p, 288, 0, 0, halfAlpha); }, 31 * 1152,
       [&](uint8_t* p) { setPixel(p, 288, 0, 0, opaque); }, 9},
      // Two strips, fourteen tiles shown: a count chosen from the last strip
      // (read first, backwards, by whatever looks for the last tile shown)
      // must not head tiles read after the first strip changed them.
      {"a tile shown past the count once the first strip is read", 14, nullptr, 0,
       [&](uint8_t* p) { setPixel(p, 288, 7 * 32 + 5, 32 + 5, opaque); }, 0},
      {"the last tile shown cleared once the first strip is read", 14, nullptr, 0,
       [&](uint8_t* p) { clearPlace(p, 13); }, 0},
  };
  for (const Case& c : cases) {
    Pixels start = decoded(fixture::tileset(c.tiles, 1));
    if (c.before) c.before(start.data());
    const int32_t height = (c.tiles + 8) / 9 * 32;
    ChangingPicture picture(start, 288, height, c.tripAt, c.change);
    ASSERT_TRUE(picture.ready()) << c.what;
    tst::SaveRequest request;
    request.tileCount = c.askedCount;
    fixture::Bytes file;
    tst::EncodeSettings settled;
    const tst::Status status = save(picture.view(), request, file, settled);

    // Where the save read the fault before the change, it refuses it, as it
    // refuses the picture unchanged: the portable path, pixel by pixel,
    // refuses the fault at once. The fast path, block by block, reads on.
    if (tst::fastestDecodePath() != tst::DecodePath::kPortable) {
      EXPECT_TRUE(status.isOk()) << c.what << ": " << tst::describe(status);
    }
    fixture::Bytes expected;
    tst::EncodeSettings expectedSettings;
    if (!status.isOk()) {
      const tst::Status unchanged =
          save({start.data(), 288, height, 4 * 288}, request, expected, expectedSettings);
      EXPECT_EQ(tst::describe(status), tst::describe(unchanged)) << c.what;
      EXPECT_EQ(file.size(), 0u) << c.what;
      continue;
    }
    // Otherwise it read the picture as changed, and gives its encoding.
    EXPECT_TRUE(picture.tripped()) << c.what;
    Pixels changed = start;
    c.change(changed.data());
    ASSERT_TRUE(
        save({changed.data(), 288, height, 4 * 288}, request, expected, expectedSettings).isOk())
        << c.what;
    EXPECT_FALSE(file.empty()) << c.what << ": success, and no file";
    EXPECT_TRUE(file == expected) << c.what << ": not the encoding of the picture as changed";
    EXPECT_EQ(settled.tileCount, expectedSettings.tileCount) << c.what;
  }
}

}  // namespace
