#include "options.h"

#include <functional>

#include "format.h"

namespace png2tst {

const char* const kUsage =
    "usage: png2tst [OPTION]... INPUT.png...\n"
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
      number("--alpha-cutoff", 1, 255, options.alphaCutoff)};
  const batch::Parsed parsed =
      batch::parseCommandLine(argc, argv, own, "PNG", options.common, error);
  if (parsed == batch::Parsed::kRun && options.common.output == "-" &&
      options.common.inputs.size() > 1) {
    error = "-o - writes one tileset; name a directory for several inputs";
    return batch::Parsed::kWrong;
  }
  return parsed;
}

}  // namespace png2tst
