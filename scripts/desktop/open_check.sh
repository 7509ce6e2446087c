#!/usr/bin/env bash
# Opens FILE with OPENER (gio open, xdg-open, kde-open...) on the X display
# $DISPLAY, as a double-click does: a window titled with the file's name
# must come within 20 s, of PROGRAM; the program is then closed as a person
# closes it (Ctrl+Q), and OPENER must have exited 0 (xdg-open and kde-open
# may wait for the program). Screenshots go to SHOTS.
#   open_check.sh PROGRAM FILE SHOTS OPENER...
set -euo pipefail
source "$(dirname "$0")/session.sh"
expected=$1 file=$2 shots=$3
shift 3
name=$(basename "$file")
fail() { echo "$*: $name: $1" >&2; exit 1; }

"$@" "$file" >>"$shots/open.log" 2>&1 &
opener=$!
window=$(wait_window "$name" 20)
[ -n "$window" ] || { screenshot "$shots/open-$1.png"; echo "$* $name: no window within 20 s" >&2; exit 1; }
pid=$(xdotool getwindowpid "$window")
program=$(cat "/proc/$pid/comm")
sleep 1
screenshot "$shots/open-$1-$program.png"
[ "$program" = "$expected" ] || { echo "$* $name: opened in $program, not $expected" >&2; exit 1; }
focus_window "$window"
press ctrl+q
for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
# Where Ctrl+Q does not quit, closing the window does.
! kill -0 "$pid" 2>/dev/null || { focus_window "$window"; press ctrl+w; }
status=0
timeout 20 tail --pid="$opener" -f /dev/null || { echo "$* did not end when $program closed" >&2; exit 1; }
wait "$opener" || status=$?
[ "$status" -eq 0 ] || { echo "$* $name: exited with $status" >&2; exit 1; }
echo "$*: opened $name in $program, exited 0"
