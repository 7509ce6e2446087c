# The benchmarks' one build folder, build/bench, configured with every
# option stated, so whichever benchmark script ran before, each gets the same
# build. Sourced by the benchmark scripts.
bench_build=build/bench
build_bench() {  # TARGET...
  cmake -S . -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DBRACKENFOLD_BENCH=ON -DBRACKENFOLD_TOOLS=ON -DBRACKENFOLD_DESKTOP=ON \
    -DBRACKENFOLD_FUZZ=OFF -DBRACKENFOLD_SANITIZE= -DBRACKENFOLD_WERROR=OFF >/dev/null
  cmake --build "$bench_build" -j"$(nproc)" --target "$@" >/dev/null
}
