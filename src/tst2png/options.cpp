#include "options.h"

namespace tst2png {

const char* const kUsage =
    "usage: tst2png [OPTION]... INPUT.tst...\n"
    "   or: tst2png --tiles DIR [OPTION]... INPUT.tst\n"
    "   or: tst2png --info [--json] INPUT.tst...\n"
    "\n"
    "Converts each Brackenfold tileset to PNG through the plug-in, in the\n"
    "smallest PNG colour type that keeps every pixel exact. The PNG records\n"
    "the tileset's tile type and tile count, for png2tst to make it again.\n"
    "\n"
    "  -o OUTPUT      the PNG to write for a single input (- for standard output),\n"
    "                 or the directory for several (default: INPUT with .png in\n"
    "                 place of .tst)\n"
    "  -j N           convert N files at once (default: one a processor)\n"
    "  --level N      compression from 0 (fastest) to 9 (smallest); by default the\n"
    "                 settings measured best for the time on tile art\n"
    "  --quiet        no line for each converted file\n"
    "  --info         print each input's picture description; convert nothing\n"
    "  --json         with --info: one JSON object a line for each input\n"
    "  --tiles DIR    write each tile of the one INPUT as its own PNG, DIR/00000.png,\n"
    "                 DIR/00001.png, ... (DIR is made, or must be empty)\n"
    "  --tsx          write a Tiled tileset, NAME.tsx, beside each PNG\n"
    "  --plugin PATH  the plug-in library to load (default: the one installed with\n"
    "                 tst2png); a name without a slash is a file in this folder\n"
    "  --help         show this text\n"
    "  --version      show the version\n";

batch::Parsed parseArguments(int argc, char** argv, Options& options, std::string& error) {
  const std::vector<batch::OwnOption> own = {
      {{"--plugin"},
       true,
       [&options](const std::string& value, std::string&) {
         options.plugin = value;
         return true;
       }},
      {{"--level"},
       true,
       [&options](const std::string& value, std::string& problem) {
         if (batch::parseNumber(value, 0, 9, options.level)) return true;
         problem = "--level takes a number from 0 to 9, not " + value;
         return false;
       }},
      {{"--info"},
       false,
       [&options](const std::string&, std::string&) {
         options.info = true;
         return true;
       }},
      {{"--json"},
       false,
       [&options](const std::string&, std::string&) {
         options.json = true;
         return true;
       }},
      {{"--tiles"},
       true,
       [&options](const std::string& value, std::string& problem) {
         options.tiles = value;
         if (!value.empty()) return true;
         problem = "--tiles needs a folder name, not an empty one";
         return false;
       }},
      {{"--tsx"},
       false,
       [&options](const std::string&, std::string&) {
         options.tsx = true;
         return true;
       }},
  };
  const batch::Parsed parsed =
      batch::parseCommandLine(argc, argv, own, "tileset", options.common, error);
  if (parsed != batch::Parsed::kRun) return parsed;
  const batch::CommonOptions& common = options.common;
  if (common.output == "-" && common.inputs.size() > 1 && !options.info) {
    error = "-o - writes one PNG; name a directory for several inputs";
  } else if (options.json && !options.info) {
    error = "--json goes with --info";
  } else if (!options.tiles.empty() && (options.info || options.tsx || !common.output.empty())) {
    error = "--tiles writes tiles only: it goes with none of --info, --tsx and -o";
  } else if (!options.tiles.empty() && common.inputs.size() != 1) {
    error = "--tiles DIR takes one tileset";
  } else if (options.tsx && (options.info || common.output == "-")) {
    error = "--tsx writes a file beside each PNG: it goes with neither --info nor -o -";
  } else {
    return parsed;
  }
  return batch::Parsed::kWrong;
}

}  // namespace tst2png
