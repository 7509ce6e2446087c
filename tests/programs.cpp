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

}  // namespace fixture
