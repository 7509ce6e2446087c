#!/usr/bin/env bash
# The whole test suite. It installs the Debian packages it needs, then runs
# these stages, each in a build folder of its own under build/test/, with
# every option it relies on stated on each configure, so that no earlier
# configure (the README's, say) can hand it a stale test binary:
#   release   the release build, warnings as errors, every CTest test, the
#             real programs (Tiled's tmxrasterizer, gdk-pixbuf-thumbnailer)
#             among them;
#   selftest  the test command itself: after tests-off configures, a failing
#             test added to the suite must fail the release stage (in a
#             throwaway overlay of the checkout; root);
#   asan      AddressSanitizer + UndefinedBehaviorSanitizer builds of the tests;
#   fuzz      the fuzz targets for a fixed time each, from generated seeds;
#   tsan      ThreadSanitizer on the host-side suite;
#   valgrind  memcheck over the plug-in's, the loader's and the Qt suites;
#   windows   the plug-in DLL and the WIC codec cross-built with MinGW-w64,
#             their tests under Wine: the codec through Wine's own WIC,
#             registered by regsvr32 and by its MSI, then removed;
#   web       the core in WebAssembly (scripts/web.sh): the npm package under
#             Node's test runner, the viewer page in headless Chromium;
#   package   the Debian packages and the Windows zip built, lintian, then
#             the packages installed, used (GNOME's thumbnail factory
#             included) and purged in a throwaway root (root).
# What the machine has installed is never removed or changed. Set TST_STAGES
# to a space-separated subset to run only those; all but selftest and
# package run without root once the packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

stages=${TST_STAGES:-"release selftest asan fuzz tsan valgrind windows web package"}
jobs=$(nproc)
want() { [[ " $stages " == *" $1 "* ]]; }
stage_started=0
begin_stage() {
  stage_started=$SECONDS
  printf '\n==== %s ====\n' "$*"
}
end_stage() { printf '==== %s: passed in %d s ====\n' "$1" $((SECONDS - stage_started)); }

begin_stage "packages this run needs"
packages=(cmake make g++ pkg-config libgtest-dev libpng-dev libgdk-pixbuf-2.0-dev shared-mime-info
  qtbase5-dev qt6-base-dev libimlib2-dev)
want release && packages+=(libbenchmark-dev libstb-dev tiled libgdk-pixbuf2.0-bin feh xvfb xauth)
want asan || want fuzz || want tsan && packages+=(clang libclang-rt-14-dev llvm)
want valgrind && packages+=(valgrind)
want windows && packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest wixl)
want web && packages+=(emscripten chromium python3)
want package && packages+=(lintian libglib2.0-bin file dpkg-dev)
ensure_packages "${packages[@]}"
end_stage packages

# Configures DIR with every option stated, then builds it.
configure_and_build() {  # DIR [cmake options that differ...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DBUILD_TESTING=ON -DBRACKENFOLD_WERROR=ON -DBRACKENFOLD_TOOLS=ON \
    -DBRACKENFOLD_DESKTOP=ON -DBRACKENFOLD_BENCH=OFF -DBRACKENFOLD_FUZZ=OFF \
    -DBRACKENFOLD_SANITIZE= "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}
release=build/test/release
build_release() {
  # The benchmark is built here so that it keeps compiling; scripts/bench.sh runs it.
  configure_and_build "$release" -DCMAKE_BUILD_TYPE=Release -DBRACKENFOLD_BENCH=ON
}

if want release; then
  begin_stage "release build and tests"
  build_release
  ctest --test-dir "$release" --output-on-failure -j"$jobs"
  end_stage release
fi

if want selftest; then
  begin_stage "the test command cannot pass stale"
  bash scripts/test_selftest.sh
  end_stage selftest
fi

if want asan || want fuzz; then
  begin_stage "AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
  CC=clang CXX=clang++ configure_and_build build/test/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRACKENFOLD_SANITIZE=address,undefined -DBRACKENFOLD_FUZZ=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  want asan && ctest --test-dir build/test/asan --output-on-failure -j"$jobs"
  end_stage asan
fi

run_fuzzer() {  # NAME SECONDS CORPUS [libFuzzer options...]
  local name=$1 seconds=$2 corpus=$3
  shift 3
  local log=build/test/asan/$name.log
  if ! build/test/asan/bin/"$name" -max_total_time="$seconds" -print_final_stats=1 "$@" "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$name failed; its log is $log" >&2
    return 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units' "$log" || true
}

if want fuzz; then
  begin_stage "fuzzing"
  corpus=build/test/asan/corpus
  rm -rf "$corpus"
  mkdir -p "$corpus/reader" "$corpus/writer" "$corpus/stream"
  build/test/asan/bin/make_corpus "$corpus/reader" "$corpus/writer" "$corpus/stream"
  run_fuzzer fuzz_reader 25 "$corpus/reader" -max_len=40000 -use_value_profile=1
  run_fuzzer fuzz_writer 8 "$corpus/writer"
  run_fuzzer fuzz_pixbuf_loader 15 "$corpus/stream" -max_len=40000
  mkdir -p "$corpus/qt" && cp "$corpus/reader/"* "$corpus/qt/"
  run_fuzzer fuzz_qt_handler 15 "$corpus/qt" -max_len=40000
  end_stage fuzz
fi

if want tsan; then
  begin_stage "ThreadSanitizer"
  CC=clang CXX=clang++ configure_and_build build/test/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRACKENFOLD_SANITIZE=thread -DBRACKENFOLD_TOOLS=OFF -DBRACKENFOLD_DESKTOP=OFF
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/test/tsan/bin/plugin_tests
  end_stage tsan
fi

if want valgrind; then
  begin_stage "valgrind memcheck"
  build_release  # a no-op after the release stage
  memcheck=(valgrind -q --leak-check=full --show-leak-kinds=definite,indirect,possible
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=1
    --suppressions=/usr/share/glib-2.0/valgrind/glib.supp)
  "${memcheck[@]}" "$release/bin/plugin_tests" --gtest_brief=1
  # GLib's own caches are not leaks; its suppressions and plain malloc say so.
  G_SLICE=always-malloc G_DEBUG=gc-friendly "${memcheck[@]}" \
    "$release/bin/pixbuf_loader_tests" --gtest_brief=1
  for qt in qt5 qt6; do
    # Qt's sockets and processes are driven elsewhere; here the decoding.
    "${memcheck[@]}" "$release/bin/${qt}_plugin_tests" --gtest_brief=1 \
      --gtest_filter=-*Processes*:*Socket*
  done
  end_stage valgrind
fi

if want windows; then
  begin_stage "Windows DLL: MinGW-w64 cross build, tests under Wine"
  configure_and_build build/test/windows -DCMAKE_BUILD_TYPE=Release -DBRACKENFOLD_TOOLS=OFF \
    -DBRACKENFOLD_DESKTOP=OFF -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
  export WINEPREFIX=$PWD/build/test/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  [ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
  ctest --test-dir build/test/windows --output-on-failure
  wineserver --kill 2>/dev/null || true
  end_stage windows
fi

if want web; then
  begin_stage "the browser: WebAssembly, the npm package in Node, the viewer in Chromium"
  build_release  # a no-op after the release stage: it writes the fixtures
  bash scripts/web.sh
  bash tests/web/run.sh "$release"
  end_stage web
fi

if want package; then
  begin_stage "packages: built, checked, then installed, used and purged in a throwaway root"
  build_release  # a no-op after the release stage: the front ends' suites run against the install
  bash scripts/test_packages.sh "$release"
  end_stage package
fi

printf '\n==== all stages passed in %d s: %s ====\n' "$SECONDS" "$stages"
