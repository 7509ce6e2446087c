// Running the project's programs as their users do, and reading back the
// PNGs they write.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct Outcome {
  int status;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs a shell command line, its output captured through files in `scratch`.
Outcome runCommand(const std::string& commandLine, const std::string& scratch);

std::string slurp(const std::string& path);

// Whether `text` is what --version prints: "PROGRAM MAJOR.MINOR.PATCH" and
// a newline, whatever the version.
bool isVersionLine(const std::string& text, const std::string& program);

// Runs a shell command line with its standard output and error on a new
// pseudo-terminal, as in an interactive shell; `out` gets what the terminal
// showed, both streams together.
Outcome runInTerminal(const std::string& commandLine);

// Starts a shell command line (the shell replaced by the command) and
// returns its process id; finish it with waitForExit.
int startCommand(const std::string& commandLine);
// Waits for a started command: its raw wait status.
int waitForExit(int pid);

struct DecodedPng {
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0;  // as stored in the file's header
  std::vector<uint8_t> rgba;         // the pixels as 8-bit RGBA; empty if unreadable
};

DecodedPng readPng(const std::string& path);

// A PNG written exactly as described: its colour type and bit depth, its
// lines of raw samples (big-endian at 16 bits), a palette (RGB triples), a
// tRNS chunk's bytes, and text chunks.
struct PngToWrite {
  uint32_t width = 0, height = 0;
  int colourType = 6, bitDepth = 8;
  bool interlaced = false;
  std::vector<std::vector<uint8_t>> lines;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> trns;  // palette alphas, or a grey or RGB value's 2 or 6 bytes
  std::vector<std::pair<std::string, std::string>> text;
};
bool writePng(const std::string& path, const PngToWrite& png);

}  // namespace fixture
