#include "programs.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace fixture {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Outcome runCommand(const std::string& commandLine, const std::string& scratch) {
  const std::string out = scratch + "/stdout.txt", err = scratch + "/stderr.txt";
  const std::string command = commandLine + " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return outcome;
}

Outcome runInTerminal(const std::string& commandLine) {
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return {-1, "", "forkpty failed"};
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Holding the terminal's other end open, reads wait for data instead of
  // failing once the command is gone, so nothing it wrote is missed.
  const int keptOpen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  std::string shown;
  char buffer[4096];
  int raw = 0;
  bool exited = false;
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    // Once the command has exited, what it wrote is all there within a
    // moment: the terminal is drained when it stays quiet that long.
    const int polled = poll(&ready, 1, exited ? 500 : 50);
    if (polled > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n > 0) {
        shown.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (polled < 0 && errno == EINTR) continue;
    if (exited) break;
    exited = waitpid(pid, &raw, WNOHANG) == pid;
  }
  if (keptOpen >= 0) close(keptOpen);
  close(terminal);
  if (!exited) raw = waitForExit(pid);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, shown, ""};
}

int startCommand(const std::string& commandLine) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string exec = "exec " + commandLine;
    execl("/bin/sh", "sh", "-c", exec.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int waitForExit(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

DecodedPng readPng(const std::string& path) {
  DecodedPng d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
  d.width = image.width, d.height = image.height;
  image.format = PNG_FORMAT_RGBA;
  d.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) d.rgba.clear();
  // The stored header, not just what the simplified reader makes of it.
  std::ifstream in(path, std::ios::binary);
  char ihdr[29];
  in.read(ihdr, sizeof ihdr);
  d.bitDepth = static_cast<uint8_t>(ihdr[24]);
  d.colourType = static_cast<uint8_t>(ihdr[25]);
  return d;
}

bool writePng(const std::string& path, const PngToWrite& p) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_color> palette;
  for (std::size_t i = 0; i + 2 < p.palette.size(); i += 3)
    palette.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
  std::vector<png_text> text;
  for (const auto& [key, value] : p.text) {
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>(key.c_str());
    chunk.text = const_cast<char*>(value.c_str());
    text.push_back(chunk);
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colourType,
               p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!p.trns.empty()) {
    if (p.colourType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, p.trns.data(), static_cast<int>(p.trns.size()), nullptr);
    } else {
      png_color_16 value{};
      const auto at = [&](std::size_t i) {
        return static_cast<png_uint_16>(p.trns[2 * i] << 8 | p.trns[2 * i + 1]);
      };
      if (p.colourType == PNG_COLOR_TYPE_GRAY) {
        value.gray = at(0);
      } else {
        value.red = at(0), value.green = at(1), value.blue = at(2);
      }
      png_set_tRNS(png, info, nullptr, 0, &value);
    }
  }
  if (!text.empty()) png_set_text(png, info, text.data(), static_cast<int>(text.size()));
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (const std::vector<uint8_t>& line : p.lines) png_write_row(png, line.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

bool isVersionLine(const std::string& text, const std::string& program) {
  return std::regex_match(text, std::regex(program + " [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

}  // namespace fixture
