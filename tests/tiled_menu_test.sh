#!/usr/bin/env bash
# The Tiled extension as a person uses it: Tiled on a virtual X display,
# driven by real key presses (xdotool), with the extension in its
# extensions folder and HOME and the XDG folders in WORK. File > Open
# (Ctrl+O) of the sample gives its tileset; File > Export As (Ctrl+Shift+E)
# to a .tst writes the sample back byte for byte; File > Open of a file that
# is no tileset ends in Tiled's error dialog, and opens nothing.
#   bash tiled_menu_test.sh EXTENSION SAMPLE.tst WORK
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  [ $# -eq 3 ] || { echo "usage: tiled_menu_test.sh EXTENSION SAMPLE.tst WORK" >&2; exit 2; }
  work=$(realpath -m "$3")
  rm -rf "$work"
  mkdir -p "$work/home/.config/tiled/extensions"
  mkdir -m 0700 "$work/runtime"
  cp "$1" "$work/home/.config/tiled/extensions/"
  cp "$2" "$work/sample.tst"
  printf '\023\000\001\000\001\000' >"$work/malformed.tst"  # version 19
  status=0
  # Its own range of display numbers (from 180): the other tests that start
  # an X server take theirs from 99, and two servers may start at once.
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime \
    xvfb-run -a -n 180 -s "-screen 0 1280x800x24" bash "$0" --inside "$work" || status=$?
  [ "$status" -ne 0 ] || cmp "$2" "$work/exported.tst" || { echo "the export is not the sample" >&2; status=1; }
  [ "$status" -ne 0 ] || rm -rf "$work"
  exit "$status"
fi

work=$2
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
# Types a path into the file dialog titled TITLE and accepts it.
answer() {  # TITLE PATH
  local dialog
  dialog=$(window "$1")
  focus "$dialog"
  xdotool type --delay 5 "$2"
  xdotool key Return
}

main=$(window Tiled)
press "$main" ctrl+o
answer "Open File" "$work/sample.tst"
main=$(window "sample.tst")
press "$main" ctrl+shift+e
answer "Export As" "$work/exported.tst"
for _ in $(seq 80); do [ -s "$work/exported.tst" ] && break; sleep 0.25; done
[ -s "$work/exported.tst" ] || fail "Export As wrote nothing"

press "$main" ctrl+o
answer "Open File" "$work/malformed.tst"
window "Error Opening File" >/dev/null
! windows | grep -qF "malformed.tst" || fail "the malformed file was opened"
echo "Tiled $(tiled --version | sed 's/^Tiled //'): File > Open of the sample, File > Export As back" \
  "to .tst, File > Open of a malformed file refused in Tiled's error dialog"
