// The core's whole-picture decode of one tileset already in memory, as a
// front end that hands over a whole picture does it (Decoder::decodeImage
// into fresh memory each time): the median of several runs, in
// milliseconds, for comparison with the front ends over the core on the same
// file.
//   core_decode_time TILESET [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "memory_source.h"
#include "tileset_decoder.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: core_decode_time TILESET [RUNS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    tst::MemorySource source(file.data(), file.size());
    tst::Decoder decoder(source);
    if (!decoder.readHeader().isOk()) {
      std::fprintf(stderr, "core_decode_time: %s is no tileset\n", argv[1]);
      return 1;
    }
    const tst::PictureGeometry& g = decoder.geometry();
    const std::unique_ptr<uint8_t[]> picture(
        new uint8_t[g.lineBytes() * static_cast<std::size_t>(g.height)]);
    if (!decoder.decodeImage(picture.get(), g.lineBytes()).isOk()) {
      std::fprintf(stderr, "core_decode_time: %s does not decode\n", argv[1]);
      return 1;
    }
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.2f\n", times[times.size() / 2]);
  return 0;
}
