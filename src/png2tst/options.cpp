#include "options.h"

#include <functional>

#include "format.h"

namespace png2tst {

const char* const kUsage =
    "usage: png2tst [OPTION]... INPUT.png...\n"
    "   or: png2tst --tiles DIR -o OUTPUT.tst [OPTION]...\n"
    "\n"
    "Makes a Brackenfold tileset of each PNG: its tile places, in reading\n"
    "order, become the tiles, and transparent pixels the key colour. A PNG\n"
    "that tst2png wrote says its tile type and count itself.\n"
    "\n"
    "  -o OUTPUT           the tileset to write for a single input (- for standard\n"
    "                      output), or the directory for several (default: INPUT\n"
    "                      with .tst in place of .png)\n"
    "  -j N                convert N files at once (default: one a processor)\n"
    "  --tile-type T       1 to 6: the header's type, and so the tile size (32 for\n"
    "                      odd types, 16 for even ones)\n"
    "  --tile-count N      1 to 32767 (default: from the PNG's record, or the\n"
    "                      picture's size and the last place that shows anything)\n"
    "  --alpha-cutoff N    1 to 255: alpha of N or more is opaque, below it\n"
    "                      transparent (default: only alpha 0 and 255 are taken)\n"
    "  --tiles DIR         assemble the tiles DIR/00000.png, DIR/00001.png, ... (as\n"
    "                      tst2png --tiles writes them, 16 or 32 pixels square)\n"
    "                      into one tileset of that many tiles\n"
    "  --quiet             no line for each converted file\n"
    "  --help              show this text\n"
    "  --version           show the version\n";

namespace {

// An option that takes a whole number from `low` to `high` into `out`.
batch::OwnOption number(const std::string& name, int low, int high, int& out) {
  return {{name}, true, [name, low, high, &out](const std::string& value, std::string& error) {
            if (batch::parseNumber(value, low, high, out)) return true;
            error = name + " takes a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not " + value;
            return false;
          }};
}

}  // namespace

batch::Parsed parseArguments(int argc, char** argv, Options& options, std::string& error) {
  const std::vector<batch::OwnOption> own = {
      number("--tile-type", tst::kFirstTileType, tst::kLastTileType, options.tileType),
      number("--tile-count", tst::kFirstTileCount, tst::kMaxTileCount, options.tileCount),
      number("--alpha-cutoff", 1, 255, options.alphaCutoff),
      // The folder is the one input.
      {{"--tiles"}, true, [&options](const std::string& value, std::string& problem) {
         options.tiles = value;
         options.common.inputs.push_back(value);
         if (!value.empty()) return true;
         problem = "--tiles needs a folder name, not an empty one";
         return false;
       }}};
  const batch::Parsed parsed =
      batch::parseCommandLine(argc, argv, own, "PNG", options.common, error);
  if (parsed != batch::Parsed::kRun) return parsed;
  const batch::CommonOptions& common = options.common;
  if (!options.tiles.empty() && common.inputs.size() != 1) {
    error = "--tiles DIR assembles one tileset of DIR's tiles: give no PNG besides";
  } else if (!options.tiles.empty() && common.output.empty()) {
    error = "--tiles DIR needs -o OUTPUT.tst";
  } else if (!options.tiles.empty() && options.tileCount != 0) {
    error = "--tiles counts the tiles; --tile-count is not for it";
  } else if (common.output == "-" && common.inputs.size() > 1) {
    error = "-o - writes one tileset; name a directory for several inputs";
  } else {
    return parsed;
  }
  return batch::Parsed::kWrong;
}

}  // namespace png2tst
