#!/usr/bin/env bash
# The test command's own test: it must build what it tests. In a throwaway
# overlay of this checkout (nothing here changes), the documented source build
# is configured with tests off, and so is the release stage's own folder;
# then a failing test is added to the suite, and the release stage of
# scripts/test.sh must fail on it. Needs root (or sudo) for the overlay.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo -E bash "$0" "$@"; fi
if [ "${1:-}" != --inside ]; then
  # The nested run's whole output is kept here, outside the overlay.
  mkdir -p build/test/logs
  exec 3>build/test/logs/selftest-nested.log
  # The layer's mount point is made out here, and removed once all is done.
  layer=$(mktemp -d /tmp/selftest.XXXXXX)
  status=0
  unshare --mount --fork bash "$0" --inside "$layer" || status=$?
  rmdir "$layer"
  exit "$status"
fi
layer=$2

mount --make-rprivate /
mount -t tmpfs -o mode=0755 selftest "$layer"
mkdir "$layer/upper" "$layer/work"
mount -t overlay overlay -o "lowerdir=$PWD,upperdir=$layer/upper,workdir=$layer/work" "$PWD"
cd "$PWD"  # into the overlay

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake -S . -B build/test/release -DBUILD_TESTING=OFF >/dev/null
printf '\nTEST(SelfTest, FailsOnPurpose) { FAIL() << "added by the self-test"; }\n' >>tests/core_test.cpp
log=$layer/release.log
# Its progress on screen, each line marked as the nested run's, whose
# failure is the point: the targets as they are built, the stage's lines.
echo "selftest: the release stage with a test that fails on purpose; it must fail" \
  "(its output: build/test/logs/selftest-nested.log)"
set +e
TST_STAGES=release bash scripts/test.sh 2>&1 | tee "$log" /dev/fd/3 |
  grep --line-buffered -E '^\[ *[0-9]+%\] Built target|^==== ' |
  sed -u 's/^/  nested run, expected to fail | /'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -eq 0 ]; then
  tail -n 20 "$log"
  echo "selftest: the release stage passed with a failing test in the suite" >&2
  exit 1
fi
if ! grep -q "SelfTest.FailsOnPurpose.*Failed" "$log"; then
  tail -n 40 "$log"
  echo "selftest: the release stage failed, but not on the failing test" >&2
  exit 1
fi
echo "selftest: as it must, after tests-off configures the nested release stage rebuilt and" \
  "failed on SelfTest.FailsOnPurpose"
