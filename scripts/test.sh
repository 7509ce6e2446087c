#!/usr/bin/env bash
# The whole test suite. It installs the Debian packages it needs, then runs
# these stages, each in a build folder of its own under build/test/, with
# every option it relies on stated on each configure, so that no earlier
# configure (the source build's in docs/installing.md, say) can hand it a
# stale test binary:
#   release   the release build, warnings as errors, every CTest test, the
#             real programs (Tiled's tmxrasterizer, gdk-pixbuf-thumbnailer,
#             feh) among them, and the Python wheel, built, installed with
#             pip in a virtual environment and tested with Pillow there;
#   selftest  the test command itself: after tests-off configures, a failing
#             test added to the suite must fail the release stage (in a
#             throwaway overlay of the checkout; root);
#   asan      AddressSanitizer + UndefinedBehaviorSanitizer builds of the tests;
#   fuzz      the fuzz targets for a fixed time each, from generated seeds;
#   tsan      ThreadSanitizer on the host-side suite;
#   valgrind  memcheck over the plug-in's, the C library's, the loader's and
#             the Qt suites;
#   windows   the plug-in DLL and the WIC codec cross-built with MinGW-w64,
#             their tests under Wine: the codec through Wine's own WIC,
#             registered by regsvr32 and by its MSI, then removed;
#   web       the core in WebAssembly (scripts/web.sh): the npm package under
#             Node's test runner, the viewer page in headless Chromium;
#   package   the Debian packages and the Windows zip built, lintian, then
#             the packages installed, used (GNOME's thumbnail factory
#             included; the desktops' programs under Xvfb, driven by real key
#             presses: scripts/desktop_check.sh) and purged in a throwaway
#             root (root);
#   debian13  in a throwaway Debian 13 root made with mmdebstrap: the project
#             built and its suite run there, its Debian 13 packages made,
#             checked with lintian, installed and used through Debian 13's
#             programs (glycin, GIMP 3 with its Export As, Loupe, Tiled 1.11,
#             Qt 6.8) (root).
# At the end, passed or not, one summary: each stage with its time, its
# result and its test count, and the stages that never ran.
# What the machine has installed is never removed or changed. Set TST_STAGES
# to a space-separated subset to run only those. selftest, package and
# debian13 need root and mount namespaces (a VM or a privileged container,
# not a chroot); the others run anywhere once the packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
# As root, the run gets a /tmp of its own (a private mount namespace with a
# fresh tmpfs there, holding the X11 and ICE socket folders a system makes at
# boot), so that what it leaves in /tmp is its own, seen exactly at the end
# and never the machine's. A checkout in /tmp is bound at its own path there
# (from the folder the run is in: its path names the new /tmp's by then).
if [ -z "${TST_OWN_TMP:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  exec env TST_OWN_TMP=1 TST_CHECKOUT="$(pwd -P)" unshare --mount --propagation private bash -c \
    'mount -t tmpfs -o mode=1777 tst-tmp /tmp && mkdir -m 1777 /tmp/.X11-unix /tmp/.ICE-unix &&
      case $TST_CHECKOUT in /tmp/*) mkdir -p "$TST_CHECKOUT" && mount --no-canonicalize --bind . "$TST_CHECKOUT" ;; esac &&
      cd "$TST_CHECKOUT" && exec bash scripts/test.sh "$@"' "$0" "$@"
fi
source scripts/packages.sh

all_stages="release selftest asan fuzz tsan valgrind windows web package debian13"
stages=${TST_STAGES:-$all_stages}
jobs=$(nproc)
want() { [[ " $stages " == *" $1 "* ]]; }
logs=build/test/logs
mkdir -p "$logs"
# Qt and GLib keep their runtime files here, not in a fallback under /tmp.
export XDG_RUNTIME_DIR=$PWD/build/test/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
# Whatever the run's programs keep in a home or a temporary folder (npm's
# cache, Chromium's profile, Wine's menus, compilers' temporaries) goes under
# build/test too, made anew each run; npm still reads the machine's own
# settings. /tmp, the machine's home and the folders there where such
# programs write are listed now, and the run fails at the end if it left
# anything new in them (scripts/check_nothing_left.sh).
machine_home=$HOME
export HOME=$PWD/build/test/home TMPDIR=$PWD/build/test/tmp npm_config_cache=$PWD/build/test/npm-cache
[ ! -f "$machine_home/.npmrc" ] || export npm_config_userconfig=$machine_home/.npmrc
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
rm -rf "$HOME" "$TMPDIR" && mkdir -p "$HOME" "$TMPDIR"
export TST_RUN_ID=$$.$RANDOM$RANDOM
watched=("$PWD" /tmp=1 "$machine_home=1")
for folder in .npm .cache .config .local/share .wine; do watched+=("$machine_home/$folder=1"); done
bash scripts/check_nothing_left.sh list "${watched[@]}" >build/test/outside-before.txt

# The Debian 13 root is made in the background from here on (it mostly
# downloads and unpacks), while the other stages build; its stage waits for
# it. A run that ends first stops it and removes what it made.
root_maker="" root_made=build/test/logs/debian13-root.status
start_root_maker() {
  rm -f "$root_made"
  set -m  # a process group of its own, to stop it whole
  { bash scripts/debian13_root.sh --make >"$logs/debian13-root.log" 2>&1; echo $? >"$root_made"; } &
  root_maker=$!
  set +m
}
stop_root_maker() {
  [ -n "$root_maker" ] || return 0
  [ -e "$root_made" ] || kill -TERM -- -"$root_maker" 2>/dev/null || true
  wait "$root_maker" 2>/dev/null || true
  bash scripts/debian13_root.sh --remove
  root_maker=""
}
# The summary: one line a stage, whatever ends the run. A stage that fails
# ends the run through `set -e`, and is marked failed here.
declare -A result seconds counted
current="" started=0
summary() {
  local status=$? stage never=()
  stop_root_maker
  if [ -n "$current" ]; then
    result[$current]=failed
    seconds[$current]=$((SECONDS - started))
    counted[$current]=$(count_tests "$logs/$current.log")
  fi
  printf '\n==== summary ====\n'
  for stage in $stages; do
    if [ -n "${result[$stage]:-}" ]; then
      printf '  %-9s %-7s %5d s  %s\n' "$stage" "${result[$stage]}" "${seconds[$stage]}" \
        "${counted[$stage]:-}"
    else
      never+=("$stage")
    fi
  done
  [ ${#never[@]} -eq 0 ] || printf '  never ran: %s\n' "${never[*]}"
  if [ "$status" -eq 0 ]; then
    printf '==== all stages passed in %d s: %s ====\n' "$SECONDS" "$stages"
  else
    printf '==== the run failed after %d s; the logs are in %s/ ====\n' "$SECONDS" "$logs"
  fi
}
trap summary EXIT

# What a stage's log says it ran: CTest's count where CTest ran, else the
# test programs' own (GoogleTest, Node), and the fuzzers' runs.
count_tests() {  # LOG
  local ctest gtest node fuzz
  ctest=$(grep -oE 'tests failed out of [0-9]+' "$1" | awk '{s += $NF} END {print s + 0}')
  gtest=$(grep -aoE '^\[==========\] [0-9]+ tests? from' "$1" | awk '{s += $2} END {print s + 0}')
  node=$(grep -aoE '^# pass [0-9]+' "$1" | awk '{s += $3} END {print s + 0}')
  fuzz=$(grep -aoE 'stat::number_of_executed_units: [0-9]+' "$1" | awk '{s += $2} END {print s + 0}')
  if [ "$fuzz" -gt 0 ]; then echo "$fuzz fuzz runs"
  elif [ "$ctest" -gt 0 ]; then echo "$ctest tests"
  elif [ $((gtest + node)) -gt 0 ]; then echo "$((gtest + node)) tests"
  fi
}

# Runs stage NAME (the function stage_NAME), its output on screen and in its
# log; any command of it that fails ends the run (set -e and pipefail).
run_stage() {  # NAME DESCRIPTION
  local name=$1
  current=$name started=$SECONDS
  printf '\n==== %s: %s ====\n' "$name" "$2"
  stage_"$name" 2>&1 | tee "$logs/$name.log"
  seconds[$name]=$((SECONDS - started))
  counted[$name]=$(count_tests "$logs/$name.log")
  result[$name]=passed
  current=""
  printf '==== %s: passed in %d s ====\n' "$name" "${seconds[$name]}"
}

# The stages that build throwaway roots need mount namespaces; say so now,
# not after minutes of building.
needs_namespaces=()
for stage in selftest package debian13; do want "$stage" && needs_namespaces+=("$stage"); done
if [ ${#needs_namespaces[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! refusal=$($sudo unshare --mount --fork true 2>&1); then
    echo "The ${needs_namespaces[*]} stage(s) need root and mount namespaces (a VM or a" \
      "privileged container), which this machine refuses (${refusal:-unshare failed});" \
      "run the others with TST_STAGES=\"release asan fuzz tsan valgrind windows web\"." >&2
    trap - EXIT
    exit 1
  fi
fi

printf '\n==== packages this run needs ====\n'
packages=(cmake make g++ pkg-config libgtest-dev libpng-dev nlohmann-json3-dev libgdk-pixbuf-2.0-dev
  shared-mime-info qtbase5-dev qt6-base-dev libimlib2-dev abigail-tools)
# The stages that build or use the release build (the benchmark is built there
# too; the programs run against it and against the installed packages), and
# the Python package built with it: its wheel built, installed and tested with
# Debian's own tools, Pillow and numpy.
want release || want selftest || want valgrind || want web || want package &&
  packages+=(libbenchmark-dev libstb-dev tiled libgdk-pixbuf2.0-bin feh xvfb xauth xdotool
    python3-dev python3-pil python3-numpy python3-build python3-setuptools python3-wheel
    python3-venv)
want asan || want fuzz || want tsan && packages+=(clang libclang-rt-14-dev llvm)
want valgrind && packages+=(valgrind)
want windows && packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest wixl)
want web && packages+=(emscripten chromium python3 nodejs)
# The published format's tests: the Kaitai Struct description (its compiler
# from npm), the upstream file(1) and shared-mime-info entries.
want release && packages+=(python3-kaitaistruct file libglib2.0-bin nodejs)
# Debian's nodejs comes without npm; a Node.js from elsewhere may bring its own.
{ want release || want web; } && ! command -v npm >/dev/null && packages+=(npm)
want package && packages+=(lintian libglib2.0-bin file dpkg-dev)
want debian13 && packages+=(mmdebstrap)
ensure_packages "${packages[@]}"

# The Debian 13 root is made in the background from here on.
want debian13 && start_root_maker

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
build_asan() {
  CC=clang CXX=clang++ configure_and_build build/test/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRACKENFOLD_SANITIZE=address,undefined -DBRACKENFOLD_FUZZ=ON
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

stage_release() {
  build_release
  ctest --test-dir "$release" --output-on-failure -j"$jobs"
}

stage_selftest() {
  bash scripts/test_selftest.sh
}

stage_asan() {
  build_asan
  ctest --test-dir build/test/asan --output-on-failure -j"$jobs"
}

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

stage_fuzz() {
  build_asan  # a no-op after the asan stage
  local corpus=build/test/asan/corpus
  rm -rf "$corpus"
  mkdir -p "$corpus/reader" "$corpus/writer" "$corpus/stream" "$corpus/png"
  build/test/asan/bin/make_corpus "$corpus/reader" "$corpus/writer" "$corpus/stream" "$corpus/png"
  run_fuzzer fuzz_reader 25 "$corpus/reader" -max_len=40000 -use_value_profile=1
  run_fuzzer fuzz_writer 8 "$corpus/writer"
  run_fuzzer fuzz_pixbuf_loader 15 "$corpus/stream" -max_len=40000
  mkdir -p "$corpus/qt" && cp "$corpus/reader/"* "$corpus/qt/"
  run_fuzzer fuzz_qt_handler 15 "$corpus/qt" -max_len=40000
  mkdir -p "$corpus/encoder"
  run_fuzzer fuzz_encoder 10 "$corpus/encoder" -max_len=4096
  run_fuzzer fuzz_png_reader 8 "$corpus/png" -max_len=4096
}

stage_tsan() {
  CC=clang CXX=clang++ configure_and_build build/test/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRACKENFOLD_SANITIZE=thread -DBRACKENFOLD_TOOLS=OFF -DBRACKENFOLD_DESKTOP=OFF
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/test/tsan/bin/plugin_tests
}

stage_valgrind() {
  build_release  # a no-op after the release stage
  local memcheck=(valgrind -q --leak-check=full --show-leak-kinds=definite,indirect,possible
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=1
    --suppressions=/usr/share/glib-2.0/valgrind/glib.supp)
  "${memcheck[@]}" "$release/bin/plugin_tests" --gtest_brief=1
  # The C library's calls (the memory limit's child process is no place for valgrind).
  "${memcheck[@]}" "$release/bin/library_tests" --gtest_brief=1 --gtest_filter=-*DeathTest*
  # GLib's own caches are not leaks; its suppressions and plain malloc say so.
  G_SLICE=always-malloc G_DEBUG=gc-friendly "${memcheck[@]}" \
    "$release/bin/pixbuf_loader_tests" --gtest_brief=1
  local qt
  for qt in qt5 qt6; do
    # Qt's sockets and processes are driven elsewhere; here the decoding.
    "${memcheck[@]}" "$release/bin/${qt}_plugin_tests" --gtest_brief=1 \
      --gtest_filter=-*Processes*:*Socket*:*QuietPipe*
  done
}

stage_windows() {
  configure_and_build build/test/windows -DCMAKE_BUILD_TYPE=Release -DBRACKENFOLD_TOOLS=OFF \
    -DBRACKENFOLD_DESKTOP=OFF -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
  # Wine's server folders and the test prefixes live here, and go with it.
  export TMPDIR=$PWD/build/test/windows/tmp
  rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
  export WINEPREFIX=$PWD/build/test/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  [ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
  # (No server left running is fine: the clean-up must not fail the stage.)
  trap '{ wineserver --kill; wineserver --wait; } 2>/dev/null || true; rm -rf "$TMPDIR"' EXIT
  ctest --test-dir build/test/windows --output-on-failure
}

stage_web() {
  build_release  # a no-op after the release stage: it writes the fixtures
  bash scripts/web.sh
  bash tests/web/run.sh "$release"
}

stage_debian13() {
  # The root made in the background: its log, once it is done. Should that
  # have failed, the stage makes the root itself.
  while [ ! -e "$root_made" ]; do sleep 1; done
  cat "$logs/debian13-root.log"
  bash scripts/debian13_root.sh bash scripts/test_debian13_inside.sh
}

stage_package() {
  build_release  # a no-op after the release stage: the front ends' suites run against the install
  bash scripts/test_packages.sh "$release"
}

want release && run_stage release "release build and tests"
want selftest && run_stage selftest "the test command cannot pass stale"
want asan && run_stage asan "AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
want fuzz && run_stage fuzz "fuzzing"
want tsan && run_stage tsan "ThreadSanitizer"
want valgrind && run_stage valgrind "valgrind memcheck"
want windows && run_stage windows "Windows DLL: MinGW-w64 cross build, tests under Wine"
want web && run_stage web "the browser: WebAssembly, the npm package in Node, the viewer in Chromium"
want package && run_stage package \
  "packages: built, checked, then installed, used and purged in a throwaway root"
want debian13 && run_stage debian13 \
  "Debian 13: built, tested, packaged and used in a throwaway Debian 13 root"
bash scripts/check_nothing_left.sh check build/test/outside-before.txt "${watched[@]}"
printf '\n==== nothing new in /tmp or %s ====\n' "$machine_home"
exit 0
