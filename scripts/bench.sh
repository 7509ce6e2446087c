#!/usr/bin/env bash
# Builds and runs the decode benchmark: the plug-in's full decode of the
# largest tilesets against the read-and-copy floor and against stb_image.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Decode).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake make g++ pkg-config libbenchmark-dev libstb-dev libpng-dev nlohmann-json3-dev \
  libgdk-pixbuf-2.0-dev shared-mime-info

source scripts/bench_build.sh
build_bench decode_bench
"$bench_build/bin/decode_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true "$@"
