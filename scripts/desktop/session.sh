# shellcheck shell=bash
# Helpers that drive real programs on a virtual X display as a person does:
# each program on a display of its own, its windows found by their titles,
# keys pressed and text typed through the XTEST extension (xdotool), the
# screen taken through GDK. Sourced by the desktop checks.

# Starts an X server on a display number it finds free itself (other X
# servers of this machine share the abstract socket names), exports DISPLAY
# for it, and keeps its process id in x_server. The server never resets: a
# server resets when its last client leaves, and a program connecting
# during the reset is refused ("Cannot open display"), as happened to a
# program started just after the probe below had disconnected. Its messages
# go to NUMBER_FILE.log.
start_display() {  # NUMBER_FILE (a scratch file)
  : >"$1"
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp -noreset 9>"$1" >"$1.log" 2>&1 &
  x_server=$!
  for _ in $(seq 100); do
    if [ -s "$1" ]; then
      DISPLAY=":$(head -n 1 "$1")"
      export DISPLAY
      xdotool getmouselocation >/dev/null 2>&1 && return 0
    fi
    sleep 0.1
  done
  echo "no X server came up (its messages: $1.log)" >&2
  return 1
}

# Ends the X server start_display started, and with it the programs on it.
stop_display() {
  kill "$x_server" 2>/dev/null || true
  wait "$x_server" 2>/dev/null || true
}

# The id of a visible window whose title matches the regular expression,
# once there is one, waiting at most SECONDS; nothing when none came. (Each
# look is a search of its own: xdotool gives up on a search when a window it
# meets vanishes meanwhile, as windows do while a program starts.)
wait_window() {  # PATTERN SECONDS
  local deadline=$((SECONDS + $2)) id
  while :; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || return 0
    sleep 0.3
  done
}

# The titles of the visible windows, one a line.
visible_titles() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    xdotool getwindowname "$id" 2>/dev/null || true
  done
}

# Gives a window the keyboard, as a click on it would (there is no window
# manager to do it).
focus_window() {  # ID
  xdotool mousemove --window "$1" 40 40 2>/dev/null || true
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# Presses keys (xdotool's names: ctrl+shift+s, Return, Tab...).
press() {  # KEY...
  xdotool key --clearmodifiers --delay 80 "$@"
}

# Types text as keystrokes.
type_text() {  # TEXT
  xdotool type --clearmodifiers --delay 15 "$1"
}

# The screen as a PNG (screenshot.py says what --expect checks).
screenshot() {  # OUT.png [--expect PICTURE.png]
  python3 "$(dirname "${BASH_SOURCE[0]}")/screenshot.py" "$@"
}

# One window as a PNG.
window_screenshot() {  # OUT.png WINDOW_ID
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$2")"
  : "$SCREEN" "$WINDOW"
  python3 "$(dirname "${BASH_SOURCE[0]}")/screenshot.py" "$1" --area "$X,$Y,$WIDTH,$HEIGHT"
}

# Waits until FILE exists and has kept its size for a moment, at most SECONDS.
wait_file() {  # FILE SECONDS
  local size last=-1
  for _ in $(seq $(($2 * 4))); do
    if [ -f "$1" ]; then
      size=$(stat -c %s "$1")
      [ "$size" = "$last" ] && return 0
      last=$size
    fi
    sleep 0.25
  done
  return 1
}
