#include "conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "input_file.h"
#include "output_file.h"
#include "png_decoder.h"
#include "png_input.h"
#include "tile_assembly.h"
#include "tileset_encoder.h"

namespace png2tst {
namespace {

batch::Said failure(const std::string& input, const std::string& reason, bool& ok) {
  ok = false;
  return {"", "png2tst: " + input + ": " + reason + "\n"};
}

// The record tst2png keeps in a PNG (its text under `key`), for the core to
// read by its rule; nothing given where the PNG has no such text.
tst::GivenSetting recorded(const pngread::DecodedPicture& picture, const char* key,
                           const std::string& where) {
  const auto found = picture.text.find(key);
  if (found == picture.text.end()) return {};
  return tst::GivenSetting::text(found->second.data(), found->second.size(), where.c_str());
}

// What png2tst adds to the core's reasons: the option that changes them.
std::string withHint(const tst::Status& status) {
  const std::string reason = tst::describe(status);
  switch (status.code()) {
    case tst::Status::Code::kPartialAlpha:
      return reason + " (--alpha-cutoff N makes alpha of N or more opaque)";
    case tst::Status::Code::kCountNeeded:
      return reason + " (--tile-count N)";
    case tst::Status::Code::kTypeNeeded:
      return "the PNG does not say its tile type (tst2png's PNGs do): give --tile-type, " +
             reasonAfterLead(status);
    case tst::Status::Code::kSizeFitsNotCount:
      return reason + " (--tile-type and --tile-count say what the picture is)";
    default:
      return reason;
  }
}

// Writes the tileset whole to `output`, or says why it could not.
bool writeWhole(const tst::TilesetBytes& tileset, files::OutputFile& output, std::string& error) {
  if (std::fwrite(tileset.data(), 1, tileset.size(), output.stream()) != tileset.size()) {
    error = std::ferror(output.stream()) ? std::strerror(errno) : "write error";
    return false;
  }
  return output.finish(error);
}

}  // namespace

tst::Status recordedTypeInPng(const pngread::DecodedPicture& picture, int32_t& type) {
  const std::string where = std::string("the PNG's ") + tst::kTileTypeKey + " record";
  return tst::readTileType(recorded(picture, tst::kTileTypeKey, where), type);
}

batch::Said Converter::runTiles(const batch::Job& job, bool& ok) const {
  const std::string& folder = job.input;
  if (!job.refusal.empty()) return failure(folder, job.refusal, ok);
  // The output is checked before any work, as for a PNG.
  const std::string shownOutput = job.output == "-" ? "standard output" : job.output;
  std::string error;
  const std::unique_ptr<files::OutputFile> output =
      files::OutputFile::open(job.output, newFileMode_, temporaries_, error);
  if (output == nullptr) return failure(folder, "cannot write " + shownOutput + ": " + error, ok);
  AssembledTiles tiles;
  AssemblyFault fault;
  if (!assembleTiles(folder, options_.tileType, tiles, fault))
    return failure(fault.file, fault.reason, ok);
  const tst::PictureView view{tiles.rgba.data(), tiles.width, tiles.height,
                              4 * static_cast<std::size_t>(tiles.width)};
  tst::TilesetBytes tileset;
  const tst::Status encoded =
      tst::encodeTileset(view, {tiles.tileType, tiles.tileCount, options_.alphaCutoff}, tileset);
  if (!encoded.isOk()) return failure(folder, withHint(encoded), ok);
  if (!writeWhole(tileset, *output, error))
    return failure(folder, "cannot write " + shownOutput + ": " + error, ok);
  reporter_.count(tiles.tileCount);
  if (options_.common.quiet) return {};
  return {folder + " -> " + shownOutput + " (" + std::to_string(tiles.tileCount) +
              (tiles.tileCount == 1 ? " tile" : " tiles") + " of type " +
              std::to_string(tiles.tileType) + ")\n",
          ""};
}

batch::Said Converter::run(const batch::Job& job, bool& ok) const {
  ok = true;
  if (!options_.tiles.empty()) return runTiles(job, ok);
  const std::string& input = job.input;
  std::string error;
  // What the input is comes first: a tileset given in a PNG's place is named
  // as one, before its default output is found to be itself.
  const files::FileStream file = openPng(input, error);
  if (file == nullptr) return failure(input, error, ok);
  if (!job.refusal.empty()) return failure(input, job.refusal, ok);

  // The output is checked before any work: a directory, say, fails at once.
  const std::string shownOutput = job.output == "-" ? "standard output" : job.output;
  const std::unique_ptr<files::OutputFile> output =
      files::OutputFile::open(job.output, newFileMode_, temporaries_, error);
  if (output == nullptr) return failure(input, "cannot write " + shownOutput + ": " + error, ok);

  pngread::DecodedPicture png;
  const int tileType = options_.tileType;
  const auto sizeCheck = [tileType](uint32_t width, uint32_t height) {
    return pictureSizeRefusal(width, height, tileType);
  };
  if (!pngread::readPng(file.get(), sizeCheck, png, error)) return failure(input, error, ok);
  const tst::PictureView view{png.rgba.data(), static_cast<int32_t>(png.width),
                              static_cast<int32_t>(png.height), 4 * std::size_t{png.width}};

  // As asked, else as recorded; a PNG that never was a tileset must be
  // told its type.
  tst::SaveRequest request;
  request.tileType = options_.tileType;
  request.tileCount = options_.tileCount;
  const std::string typeRecord = std::string("the PNG's ") + tst::kTileTypeKey + " record";
  const std::string countRecord = std::string("the PNG's ") + tst::kTileCountKey + " record";
  request.recordedType = recorded(png, tst::kTileTypeKey, typeRecord);
  request.recordedCount = recorded(png, tst::kTileCountKey, countRecord);
  request.alphaCutoff = options_.alphaCutoff;
  request.chooseType = false;
  tst::EncodeSettings settings;
  tst::TilesetBytes tileset;
  const tst::Status encoded = tst::saveTileset(view, request, tileset, &settings);
  if (!encoded.isOk()) return failure(input, withHint(encoded), ok);

  if (!writeWhole(tileset, *output, error))
    return failure(input, "cannot write " + shownOutput + ": " + error, ok);
  reporter_.count(settings.tileCount);
  if (options_.common.quiet) return {};
  const std::string tiles = settings.tileCount == 1 ? " tile" : " tiles";
  return {input + " -> " + shownOutput + " (" + std::to_string(settings.tileCount) + tiles +
              " of type " + std::to_string(settings.tileType) + ")\n",
          ""};
}

}  // namespace png2tst
