// What tst2png can tell a user about an input the plug-in would not take,
// and what the plug-in does not report: the plug-in answers only yes or no.
#pragma once

#include <optional>
#include <string>

#include "tileset_header.h"

namespace tst2png {

// Why the file cannot be opened as a tileset: the system's reason ("No such
// file or directory", "Permission denied"), or what it is instead of a
// regular file ("is a FIFO, not a regular file").
std::string whyNotOpened(const std::string& path);

// The file's header, read without waiting on anything that is not a regular
// file; nullopt when fewer than its 6 bytes can be read.
std::optional<tst::TilesetHeader> readHeader(const std::string& path);

// Why the header lays out no picture ("the version field is 19, not 20"),
// or "" when it does or cannot be read.
std::string headerProblem(const std::string& path);

}  // namespace tst2png
