#!/usr/bin/env bash
# scripts/check_nothing_left.sh as the test command uses it around a run, on
# folders of its own: a new entry in a watched folder fails the check and is
# named; entries in the excluded folder or deeper than watched do not count;
# a file that another running program holds is in use, not left, while one
# that a process of this run holds is left.
#   check_nothing_left_test.sh SCRIPT
set -euo pipefail
script=${1:?usage: check_nothing_left_test.sh SCRIPT}
work=$(mktemp -d)
holder=""
trap 'if [ -n "$holder" ]; then kill "$holder" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
fail() {
  echo "check_nothing_left: $*" >&2
  exit 1
}

mkdir -p "$work/tmp" "$work/home/a/b" "$work/home/checkout"
watched=("$work/home/checkout" "$work/tmp=1" "$work/home=2")
bash "$script" list "${watched[@]}" >"$work/before"
export TST_LEFT_GRACE=0 TST_RUN_ID=this-run
check() {
  bash "$script" check "$work/before" "${watched[@]}" 2>"$work/said"
}
passes() {  # WHAT
  check || fail "$1 failed the check: $(cat "$work/said")"
}
fails_naming() {  # WHAT PATH
  ! check || fail "$1 passed the check"
  grep -qE "^  [0-9:]+  $2\$" "$work/said" || fail "$1: the check did not name $2: $(cat "$work/said")"
}
# Starts a process that holds PATH open on its standard output, with the
# environment given, and waits until it does.
hold() {  # PATH ENV...
  local path=$1
  shift
  (exec env "$@" sleep 60) >"$path" &
  holder=$!
  for _ in $(seq 50); do
    [ "$(readlink "/proc/$holder/fd/1" 2>/dev/null)" = "$path" ] && return 0
    sleep 0.1
  done
  fail "the process never held $path"
}
release() {
  kill "$holder" && wait "$holder" 2>/dev/null || true
  holder=""
}

passes "nothing new"
touch "$work/home/checkout/built" "$work/home/a/b/deep"
passes "an entry in the excluded folder, and one deeper than watched,"

touch "$work/tmp/left"
fails_naming "a file left in a watched folder" "$work/tmp/left"
mkdir "$work/home/.cache"
fails_naming "a folder left in the home folder" "$work/home/.cache"
rm -r "$work/tmp/left" "$work/home/.cache"
passes "nothing new once they are gone"

hold "$work/tmp/in-use" -u TST_RUN_ID
passes "a file another program holds"
release
rm "$work/tmp/in-use"
mkdir "$work/tmp/folder"
hold "$work/tmp/folder/in-use" -u TST_RUN_ID
passes "a folder in which another program holds a file"
release
rm -r "$work/tmp/folder"

hold "$work/tmp/ours" TST_RUN_ID=this-run
fails_naming "a file a process of this run holds" "$work/tmp/ours"
release
echo "check_nothing_left: new entries named, the excluded folder and other programs' files in use passed"
