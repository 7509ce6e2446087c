#include "conversion.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "colour_census.h"
#include "input_facts.h"
#include "output_file.h"
#include "png_encoder.h"

namespace tst2png {
namespace {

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

Said failure(const std::string& input, const std::string& reason, bool& ok) {
  ok = false;
  return {"", "tst2png: " + input + ": " + reason + "\n"};
}

std::string describe(const std::string& input, const std::string& label, const Picture& p) {
  const std::optional<tst::TilesetHeader> header = readHeader(input);
  char text[512];
  std::snprintf(text, sizeof text,
                "%s\n  format: %s\n  width: %d\n  height: %d\n  bits per pixel: %d\n"
                "  bytes per line: %d\n  tiles: %d\n",
                input.c_str(), label.c_str(), p.width, p.height, p.bitsPerPixel, p.bytesPerLine,
                header ? header->tileCount : 0);
  return text;
}

}  // namespace

Said Converter::run(const Job& job, bool& ok) const {
  ok = true;
  const std::string& input = job.input;
  if (!job.refusal.empty()) return failure(input, job.refusal, ok);

  ReadHandle handle(api_, input);
  if (handle.get() == nullptr)
    return failure(input, "cannot be opened: " + whyNotOpened(input), ok);
  Picture p;
  char label[64];
  if (api_.loadGetInfo(handle.get(), &p.type, &p.width, &p.height, &p.dpi, &p.bitsPerPixel,
                       &p.bytesPerLine, &p.hasColormap, label, sizeof label - 1) != 1) {
    const std::string problem = headerProblem(input);
    return failure(
        input, "not a tileset this plug-in reads" + (problem.empty() ? "" : ": " + problem), ok);
  }
  if (p.bitsPerPixel != 32 || p.width <= 0 || p.height <= 0 || p.bytesPerLine != 4 * p.width) {
    return failure(input, "the plug-in describes a picture tst2png cannot write", ok);
  }
  if (settings_.info) return {describe(input, label_, p), ""};

  // The output is checked before any work: a directory, say, fails at once.
  const std::string shownOutput = job.output == "-" ? "standard output" : job.output;
  std::string error;
  const std::unique_ptr<OutputFile> output =
      OutputFile::open(job.output, settings_.newFileMode, temporaries_, error);
  if (output == nullptr) return failure(input, "cannot write " + shownOutput + ": " + error, ok);

  std::vector<uint8_t> line(static_cast<std::size_t>(p.bytesPerLine));
  const auto fetch = [&](int32_t y) { return api_.loadGetLine(handle.get(), y, line.data()) == 1; };
  const auto refused = [&](int32_t y) {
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
    reporter_.addPixels(p.width);
  }
  if (!png.finish()) return writeFailed();
  if (!output->finish(error))
    return failure(input, "cannot write " + shownOutput + ": " + error, ok);
  if (settings_.quiet) return {};
  return {input + " -> " + shownOutput + " (" + std::to_string(p.width) + " x " +
              std::to_string(p.height) + ")\n",
          ""};
}

}  // namespace tst2png
