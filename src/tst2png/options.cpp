#include "options.h"

namespace tst2png {

const char* const kUsage =
    "usage: tst2png [OPTION]... INPUT.tst...\n"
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
  };
  const batch::Parsed parsed =
      batch::parseCommandLine(argc, argv, own, "tileset", options.common, error);
  if (parsed == batch::Parsed::kRun && options.common.output == "-" &&
      options.common.inputs.size() > 1 && !options.info) {
    error = "-o - writes one PNG; name a directory for several inputs";
    return batch::Parsed::kWrong;
  }
  return parsed;
}

}  // namespace tst2png
