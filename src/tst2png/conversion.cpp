#include "conversion.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "colour_census.h"
#include "file_identity.h"
#include "info_json.h"
#include "input_facts.h"
#include "input_file.h"
#include "output_file.h"
#include "png_encoder.h"
#include "tile_folder.h"
#include "tile_names.h"
#include "tiled_tileset.h"

namespace tst2png {
namespace {

namespace fs = std::filesystem;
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

// The plug-in's lines of one picture, one at a time, into a buffer of the
// picture's width.
class Lines {
 public:
  Lines(const host::EntryPoints& api, PictureHandle* handle, const InputFacts& facts, int32_t width)
      : api_(api), handle_(handle), facts_(facts), line_(4 * static_cast<std::size_t>(width)) {}
  // Line `y`, or null when the plug-in refuses it.
  const uint8_t* fetch(int32_t y) { return fetchInto(y, line_.data()) ? line_.data() : nullptr; }
  // Line `y` into `into`, a line's room; false when the plug-in refuses it.
  bool fetchInto(int32_t y, uint8_t* into) { return api_.loadGetLine(handle_, y, into) == 1; }
  // Why line `y` was refused: the file shrank, or the plug-in's reason.
  std::string refusal(int32_t y) const {
    const int64_t size = sizeNow(facts_);
    if (size >= 0 && size < facts_.bytes())
      return tst::describe(tst::Status::inputShrank(facts_.bytes(), size));
    return "the plug-in refused line " + std::to_string(y);
  }

 private:
  const host::EntryPoints& api_;
  PictureHandle* handle_;
  const InputFacts& facts_;
  std::vector<uint8_t> line_;
};

batch::Said Converter::failure(const std::string& input, const std::string& reason,
                               bool& ok) const {
  ok = false;
  if (settings_.json) return {errorInJson(input, reason), ""};
  return {"", "tst2png: " + input + ": " + reason + "\n"};
}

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
    if (settings_.json) return {factsInJson(input, facts), ""};
    return {describe(input, label_, p, facts.info.header.tileCount), ""};
  }
  Lines lines(api_, handle.get(), facts, p.width);
  if (!settings_.tiles.empty()) return writeTiles(input, facts, lines, ok);
  return writePng(job, facts, lines, ok);
}

batch::Said Converter::writePng(const batch::Job& job, const InputFacts& facts, Lines& lines,
                                bool& ok) const {
  const std::string& input = job.input;
  const tst::PictureGeometry& g = facts.info.geometry;
  // The outputs are checked before any work: a directory, say, fails at once.
  const std::string shownOutput = job.output == "-" ? "standard output" : job.output;
  std::string error;
  const fs::path pngPath(job.output);
  const std::string tsxPath = fs::path(pngPath).replace_extension(".tsx").string();
  std::string tsxText;
  if (settings_.tsx) {
    // Nothing the user gave is written over, whatever its name.
    if (files::identify(tsxPath).sameFile(files::identify(input)))
      return failure(input, "the output " + tsxPath + " is the input itself", ok);
    if (!tiledTileset(pngPath.filename().string(), g, tsxText, error))
      return failure(input, "cannot write " + tsxPath + ": " + error, ok);
  }
  const std::unique_ptr<OutputFile> output =
      OutputFile::open(job.output, settings_.newFileMode, temporaries_, error);
  if (output == nullptr) return failure(input, "cannot write " + shownOutput + ": " + error, ok);
  std::unique_ptr<OutputFile> tsx;
  if (settings_.tsx) {
    tsx = OutputFile::open(tsxPath, settings_.newFileMode, temporaries_, error);
    if (tsx == nullptr) return failure(input, "cannot write " + tsxPath + ": " + error, ok);
  }

  ColourCensus census;
  for (int32_t y = 0; y < g.height; ++y) {
    const uint8_t* line = lines.fetch(y);
    if (line == nullptr) return failure(input, lines.refusal(y), ok);
    census.addLine(line, g.width);
  }
  if (census.colourType() == ColourType::kRgbKeyed && census.keyCandidateNeedsRecheck()) {
    for (int32_t y = 0; y < census.linesBeforeKey(); ++y) {
      const uint8_t* line = lines.fetch(y);
      if (line == nullptr) return failure(input, lines.refusal(y), ok);
      census.recheckLine(line, g.width);
    }
  }

  PngEncoder png;
  png.addText(tst::kTileTypeKey, std::to_string(facts.info.header.tileType));
  png.addText(tst::kTileCountKey, std::to_string(facts.info.header.tileCount));
  const auto writeFailed = [&]() {
    return failure(input, "cannot write " + shownOutput + ": " + png.error(), ok);
  };
  if (!png.begin(output->stream(), static_cast<uint32_t>(g.width), static_cast<uint32_t>(g.height),
                 census, settings_.level)) {
    return writeFailed();
  }
  for (int32_t y = 0; y < g.height; ++y) {
    const uint8_t* line = lines.fetch(y);
    if (line == nullptr) return failure(input, lines.refusal(y), ok);
    if (!png.writeLine(line)) return writeFailed();
    reporter_.count(g.width);
  }
  if (!png.finish()) return writeFailed();
  // The pixels and the record must be one file's: a file changed while the
  // plug-in read it leaves no output.
  const std::string changed = changedSince(input, facts);
  if (!changed.empty()) return failure(input, changed, ok);
  if (!output->finish(error))
    return failure(input, "cannot write " + shownOutput + ": " + error, ok);
  if (tsx != nullptr) {
    if (std::fwrite(tsxText.data(), 1, tsxText.size(), tsx->stream()) != tsxText.size() ||
        !tsx->finish(error)) {
      if (error.empty()) error = "write error";
      return failure(input, "cannot write " + tsxPath + ": " + error, ok);
    }
  }
  if (settings_.quiet) return {};
  return {input + " -> " + shownOutput + (tsx != nullptr ? " and " + tsxPath : "") + " (" +
              std::to_string(g.width) + " x " + std::to_string(g.height) + ")\n",
          ""};
}

batch::Said Converter::writeTiles(const std::string& input, const InputFacts& facts, Lines& lines,
                                  bool& ok) const {
  const tst::PictureGeometry& g = facts.info.geometry;
  std::string error;
  const std::unique_ptr<TileFolder> folder = TileFolder::open(
      settings_.tiles, settings_.newFileMode, settings_.newFolderMode, temporaries_, error);
  if (folder == nullptr)
    return failure(input, "cannot write " + settings_.tiles + ": " + error, ok);
  // One strip of lines at a time: each tile place that the count names, in
  // order, from the strip that holds it.
  const std::size_t lineBytes = 4 * static_cast<std::size_t>(g.width);
  std::vector<uint8_t> strip(lineBytes * static_cast<std::size_t>(g.tileSize));
  int32_t held = -1;
  for (int32_t tile = 0; tile < g.tileCount; ++tile) {
    const tst::TilePlace place = g.tilePlace(tile);
    if (place.y != held) {
      for (int32_t y = 0; y < g.tileSize; ++y) {
        if (!lines.fetchInto(place.y + y, &strip[y * lineBytes]))
          return failure(input, lines.refusal(place.y + y), ok);
      }
      held = place.y;
    }
    if (!folder->writeTile(tile, &strip[4 * static_cast<std::size_t>(place.x)], lineBytes,
                           g.tileSize, facts.info.header.tileType, settings_.level, error)) {
      return failure(
          input, "cannot write " + settings_.tiles + "/" + batch::tileFileName(tile) + ": " + error,
          ok);
    }
    reporter_.count(int64_t{g.tileSize} * g.tileSize);
  }
  const std::string changed = changedSince(input, facts);
  if (!changed.empty()) return failure(input, changed, ok);
  if (!folder->finish(error))
    return failure(input, "cannot write " + settings_.tiles + ": " + error, ok);
  if (settings_.quiet) return {};
  const std::string size = std::to_string(g.tileSize);
  return {input + " -> " + settings_.tiles + " (" + std::to_string(g.tileCount) +
              (g.tileCount == 1 ? " tile" : " tiles") + " of " + size + " x " + size + ")\n",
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
