#!/usr/bin/env bash
# The Tiled extension as a person uses it: Tiled on a virtual X display,
# driven by real key presses (xdotool), with the extension in its
# extensions folder and HOME and the XDG folders in WORK. File > Open
# (Ctrl+O) of a file that is no tileset ends in Tiled's error dialog and
# opens nothing; File > Open of the sample opens its tileset; File > Export
# As (Ctrl+Shift+E) to a .tst writes the sample back byte for byte.
#   bash tiled_menu_test.sh EXTENSION SAMPLE.tst WORK
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  [ $# -eq 3 ] || { echo "usage: tiled_menu_test.sh EXTENSION SAMPLE.tst WORK" >&2; exit 2; }
  work=$(realpath -m "$3")
  rm -rf "$work"
  mkdir -p "$work"
  cp "$2" "$work/sample.tst"
  printf '\023\000\001\000\001\000' >"$work/malformed.tst"  # version 19
  status=0
  # Its own range of display numbers (from 180): the other tests that start
  # an X server take theirs from 99, and two servers may start at once.
  # (xvfb-run keeps its files in TMPDIR too.)
  (
    source "$(dirname "$0")/../scripts/tiled_home.sh"
    tiled_home "$work" "$1"
    xvfb-run -a -n 180 -s "-screen 0 1280x800x24 -noreset" bash "$0" --inside "$work"
  ) || status=$?
  [ "$status" -ne 0 ] || cmp "$2" "$work/exported.tst" || { echo "the export is not the sample" >&2; status=1; }
  [ "$status" -ne 0 ] || rm -rf "$work"
  exit "$status"
fi

work=$2
# Until the display answers. (The server runs with -noreset: by default it
# resets when its last client goes, and refuses connections meanwhile.)
for _ in $(seq 40); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.25
done
tiled --new-instance >"$work/tiled.log" 2>&1 &
editor=$!
trap 'kill "$editor" 2>/dev/null || true; wait "$editor" 2>/dev/null || true' EXIT

# Tiled's visible windows, an id and a title a line. (A window may close
# between the search and the question.)
windows() {
  local id
  for id in $(xdotool search --onlyvisible --class tiled 2>/dev/null || true); do
    echo "$id $(xdotool getwindowname "$id" 2>/dev/null || true)"
  done
}
fail() {
  echo "tiled_menu_test: $*; Tiled's windows:" >&2
  windows >&2
  cat "$work/tiled.log" >&2
  exit 1
}
# The id of the visible window of Tiled's whose title holds TEXT, waited for.
window() {  # TEXT
  local found
  for _ in $(seq 80); do
    found=$(windows | grep -F -- "$1" | head -n 1 | cut -d' ' -f1 || true)
    [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.25
  done
  fail "no window '$1'"
}
# Gives WINDOW the keyboard, and waits until it has it: keys sent before a
# new window takes them would go to the one behind it.
focus() {  # WINDOW
  for _ in $(seq 40); do
    xdotool windowfocus "$1" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && { sleep 0.2; return; }
    sleep 0.25
  done
  fail "window $1 does not take the keyboard"
}
press() {  # WINDOW KEYS
  focus "$1"
  xdotool key --clearmodifiers "$2"
}
# Whether the file dialog's completer shows its list of matches: a window
# of Tiled's titled just "Tiled" that is not the main window.
completing() {
  local id title
  while read -r id title; do
    [ "$id" != "$main" ] && [ "$title" = Tiled ] && return 0
  done <<<"$(windows)"
  return 1
}
# Types a path into the file dialog titled TITLE and accepts it. While the
# completer shows its list of matches it takes Return for itself, so its
# list is closed with Escape first.
answer() {  # TITLE PATH
  focus "$(window "$1")"
  xdotool type --delay 5 "$2"
  sleep 0.5
  if completing; then
    xdotool key Escape
    sleep 0.2
  fi
  xdotool key Return
  for _ in $(seq 40); do
    # (Not `windows | grep -q`: grep's early exit would fail the pipe.)
    [[ "$(windows)" == *"$1"* ]] || return 0
    sleep 0.25
  done
  fail "the dialog '$1' took no path"
}

main=$(window Tiled)
press "$main" ctrl+o
answer "Open File" "$work/malformed.tst"
error=$(window "Error Opening File")
[[ "$(windows)" != *malformed.tst* ]] || fail "the malformed file was opened"
press "$error" Return

press "$main" ctrl+o
answer "Open File" "$work/sample.tst"
main=$(window "sample.tst")
press "$main" ctrl+shift+e
answer "Export As" "$work/exported.tst"
for _ in $(seq 80); do [ -s "$work/exported.tst" ] && break; sleep 0.25; done
[ -s "$work/exported.tst" ] || fail "Export As wrote nothing"
echo "Tiled $(tiled --version | sed 's/^Tiled //'): File > Open of a malformed file refused in Tiled's" \
  "error dialog, File > Open of the sample, File > Export As back to .tst"
