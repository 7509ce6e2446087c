// The native plug-in's whole decode of one file, as a host does it (Init,
// GetInfo, every line in order, Exit): the median of several runs, for
// comparison with other builds of the decoder on the same file. With --keep
// every line is kept in a fresh picture, as a front end that hands over a
// whole picture must.
//   plugin_decode_time [--keep] PLUGIN TILESET [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plugin_host.h"

int main(int argc, char** argv) {
  const bool keep = argc > 1 && std::string(argv[1]) == "--keep";
  if (keep) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: plugin_decode_time [--keep] PLUGIN TILESET [RUNS]\n");
    return 2;
  }
  std::string error;
  const auto plugin = host::Plugin::load(argv[1], error);
  if (!plugin) {
    std::fprintf(stderr, "plugin_decode_time: %s\n", error.c_str());
    return 1;
  }
  const host::EntryPoints& api = plugin->api();
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  std::vector<double> times;
  std::vector<unsigned char> line;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    PictureHandle* handle = api.loadInit(argv[2]);
    int32_t v[7] = {};
    if (handle == nullptr ||
        api.loadGetInfo(handle, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], nullptr, 0) != 1) {
      std::fprintf(stderr, "plugin_decode_time: %s is refused\n", argv[2]);
      return 1;
    }
    const std::size_t lineBytes = static_cast<std::size_t>(v[5]);
    line.resize(lineBytes);
    std::unique_ptr<unsigned char[]> picture(keep ? new unsigned char[lineBytes * v[2]] : nullptr);
    for (int32_t y = 0; y < v[2]; ++y) {
      api.loadGetLine(handle, y, keep ? &picture[lineBytes * y] : line.data());
    }
    api.loadExit(handle);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.2f\n", times[times.size() / 2]);
  return 0;
}
