#!/usr/bin/env bash
# One program of the desktop smoke test, on the X display $DISPLAY with a
# session bus of its own (scripts/desktop_check.sh runs each so, several at
# once): the program, started on a tileset, must show a window titled with
# the file's name within 20 s and no other window (an error dialog). Given
# SAVED, the picture is then saved as a person does it: Save As, the new
# name typed, any dialog that follows confirmed as offered; the file must
# equal the original byte for byte. Screenshots go to SHOTS. Prints one
# line for the smoke test's table: PROGRAM|seconds to the window|saved.
#   viewer_check.sh PROGRAM TILESET PICTURE.png SHOTS [SAVED.tst [KEYS_BEFORE_SAVING...]]
# PICTURE.png is the tileset's picture (tst2png's), which the screen must
# show within the same 20 s.
set -euo pipefail
source "$(dirname "$0")/session.sh"
program=$1 file=$2 picture=$3 shots=$4 saved=${5:-}
shift $(($# < 5 ? $# : 5))
name=$(basename "$file")
fail() { echo "$program: $*" >&2; exit 1; }

log=$shots/$program.log
"$program" "$file" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
started=$SECONDS
window=$(wait_window "$name" 20)
[ -n "$window" ] || { screenshot "$shots/$program.png" || true; fail "no window titled $name within 20 s"; }
seen=$((SECONDS - started))
# The picture drawn (glycin's sandbox takes Loupe a few seconds), within 20 s
# of the start.
until screenshot "$shots/$program.png" --expect "$picture" >/dev/null; do
  [ $((SECONDS - started)) -lt 20 ] ||
    fail "the window shows no picture within 20 s (see $shots/$program.png)"
  sleep 1
done
# A moment for an error dialog to come up.
sleep 1
while IFS= read -r title; do
  [[ "$title" == *"$name"* ]] || fail "a window besides the picture's: \"$title\""
done < <(visible_titles)
screenshot "$shots/$program.png"

result="-"
if [ -n "$saved" ]; then
  focus_window "$window"
  [ $# -eq 0 ] || press "$@"
  press ctrl+shift+s
  dialog=$(wait_window 'Save' 15)
  [ -n "$dialog" ] || fail "no Save As dialog"
  focus_window "$dialog"
  sleep 1
  screenshot "$shots/$program-save-as.png"
  press ctrl+a
  type_text "$saved"
  press Return
  # A question that follows (a format's options) is confirmed as the program
  # offers it; an error or a warning fails the test.
  asked=0
  for _ in $(seq 20); do
    wait_file "$saved" 1 && break
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [ "$id" != "$window" ] || continue
      title=$(xdotool getwindowname "$id")
      asked=$((asked + 1))
      screenshot "$shots/$program-asked-$asked.png" || true
      [[ "$title" != *Error* && "$title" != *Warning* ]] ||
        fail "Save As ended in \"$title\" (see $shots/$program-asked-$asked.png)"
      echo "$program asked \"$title\"; confirmed" >&2
      focus_window "$id"
      press Return
      break
    done
  done
  [ -f "$saved" ] || fail "Save As wrote no $saved"
  cmp -s "$saved" "$file" || fail "$saved is not the original byte for byte"
  result="byte for byte"
fi
echo "$program|$seen|$result"
