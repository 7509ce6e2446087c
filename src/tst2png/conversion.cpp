#include "conversion.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "colour_census.h"
#include "input_facts.h"
#include "input_file.h"
#include "output_file.h"
#include "png_encoder.h"

namespace tst2png {
namespace {

using files::OutputFile;
using pngwrite::ColourCensus;
using pngwrite::ColourType;
using pngwrite::PngEncoder;

struct Picture {
  int32_t type = 0, width = 0, height = 0, dpi = 0, bitsPerPixel = 0, bytesPerLine = 0,
          hasColormap = 0;
};

// A reading handle, ended with the plug-in's Exit whatever happens.
class ReadHandle {
 public:
  ReadHandle(const host::EntryPoints& api, const std::string& path)
      : api_(api), handle_(api.loadInit(path.c_str())) {}
  ~ReadHandle() {
    if (handle_ != nullptr) api_.loadExit(handle_);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  PictureHandle* get() const { return handle_; }

 private:
  const host::EntryPoints& api_;
  PictureHandle* handle_;
};

batch::Said failure(const std::string& input, const std::string& reason, bool& ok) {
  ok = false;
  return {"", "tst2png: " + input + ": " + reason + "\n"};
}

std::string describe(const std::string& input, const std::string& label, const Picture& p,
                     int32_t tiles) {
  char text[512];
  std::snprintf(text, sizeof text,
                "%s\n  format: %s\n  width: %d\n  height: %d\n  bits per pixel: %d\n"
                "  bytes per line: %d\n  tiles: %d\n",
                input.c_str(), label.c_str(), p.width, p.height, p.bitsPerPixel, p.bytesPerLine,
                tiles);
  return text;
}

}  // namespace

batch::Said Converter::run(const batch::Job& job, bool& ok) const {
  ok = true;
  const std::string& input = job.input;
  // tst2png's own facts, the record among them, all from one descriptor.
  InputFacts facts;
  std::string error;
  if (!readFacts(input, facts, error)) return failure(input, error, ok);
  if (facts.isPng) {
    return failure(input, "is a PNG, not a Brackenfold tileset (png2tst makes tilesets of PNGs)",
                   ok);
  }
  if (!facts.header.isOk()) return failure(input, tst::describe(facts.header), ok);
  if (!job.refusal.empty()) return failure(input, job.refusal, ok);

  // The plug-in opens the file by its name, as the interface has it: what it
  // opened must be the file the facts came from.
  ReadHandle handle(api_, input);
  std::string changed = changedSince(input, facts);
  if (!changed.empty()) return failure(input, changed, ok);
  if (handle.get() == nullptr) return failure(input, "the plug-in cannot open it", ok);
  Picture p;
  char label[64];
  if (api_.loadGetInfo(handle.get(), &p.type, &p.width, &p.height, &p.dpi, &p.bitsPerPixel,
                       &p.bytesPerLine, &p.hasColormap, label, sizeof label - 1) != 1) {
    return failure(input, "the plug-in refuses it", ok);
  }
  if (p.bitsPerPixel != 32 || p.width <= 0 || p.height <= 0 || p.bytesPerLine != 4 * p.width) {
    return failure(input, "the plug-in describes a picture tst2png cannot write", ok);
  }
  const tst::PictureGeometry& geometry = facts.info.geometry;
  if (p.width != geometry.width || p.height != geometry.height) {
    return failure(input,
                   "the plug-in describes a " + std::to_string(p.width) + " x " +
                       std::to_string(p.height) + " picture where the header lays out " +
                       std::to_string(geometry.width) + " x " + std::to_string(geometry.height),
                   ok);
  }
  if (settings_.info) {
    changed = changedSince(input, facts);
    if (!changed.empty()) return failure(input, changed, ok);
    return {describe(input, label_, p, facts.info.header.tileCount), ""};
  }

  // The output is checked before any work: a directory, say, fails at once.
  const std::string shownOutput = job.output == "-" ? "standard output" : job.output;
  const std::unique_ptr<OutputFile> output =
      OutputFile::open(job.output, settings_.newFileMode, temporaries_, error);
  if (output == nullptr) return failure(input, "cannot write " + shownOutput + ": " + error, ok);

  std::vector<uint8_t> line(static_cast<std::size_t>(p.bytesPerLine));
  const auto fetch = [&](int32_t y) { return api_.loadGetLine(handle.get(), y, line.data()) == 1; };
  const auto refused = [&](int32_t y) {
    const int64_t size = sizeNow(facts);
    if (size >= 0 && size < facts.bytes()) {
      return failure(input, tst::describe(tst::Status::inputShrank(facts.bytes(), size)), ok);
    }
    return failure(input, "the plug-in refused line " + std::to_string(y), ok);
  };

  ColourCensus census;
  for (int32_t y = 0; y < p.height; ++y) {
    if (!fetch(y)) return refused(y);
    census.addLine(line.data(), p.width);
  }
  if (census.colourType() == ColourType::kRgbKeyed && census.keyCandidateNeedsRecheck()) {
    for (int32_t y = 0; y < census.linesBeforeKey(); ++y) {
      if (!fetch(y)) return refused(y);
      census.recheckLine(line.data(), p.width);
    }
  }

  PngEncoder png;
  png.addText(tst::kTileTypeKey, std::to_string(facts.info.header.tileType));
  png.addText(tst::kTileCountKey, std::to_string(facts.info.header.tileCount));
  const auto writeFailed = [&]() {
    return failure(input, "cannot write " + shownOutput + ": " + png.error(), ok);
  };
  if (!png.begin(output->stream(), static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height),
                 census, settings_.level)) {
    return writeFailed();
  }
  for (int32_t y = 0; y < p.height; ++y) {
    if (!fetch(y)) return refused(y);
    if (!png.writeLine(line.data())) return writeFailed();
    reporter_.count(p.width);
  }
  if (!png.finish()) return writeFailed();
  // The pixels and the record must be one file's: a file changed while the
  // plug-in read it leaves no output.
  changed = changedSince(input, facts);
  if (!changed.empty()) return failure(input, changed, ok);
  if (!output->finish(error))
    return failure(input, "cannot write " + shownOutput + ": " + error, ok);
  if (settings_.quiet) return {};
  return {input + " -> " + shownOutput + " (" + std::to_string(p.width) + " x " +
              std::to_string(p.height) + ")\n",
          ""};
}

int64_t totalPixels(const std::vector<batch::Job>& jobs) {
  int64_t total = 0;
  for (const batch::Job& job : jobs) {
    tst::Status status;
    tst::TilesetInfo info;
    std::string ignored;
    if (files::examine(job.input, status, info, ignored) && status.isOk())
      total += static_cast<int64_t>(info.geometry.width) * info.geometry.height;
  }
  return total;
}

}  // namespace tst2png
