#!/usr/bin/env bash
# GIMP 3's File > Export As... as a person takes it, on the X display
# $DISPLAY with a session bus of its own (scripts/desktop_check.sh runs it on
# Debian 13). GIMP opens three pictures; for each, Ctrl+Shift+E brings the
# export dialog, the new name is typed and confirmed, then the tileset
# dialog ("Export Image as Brackenfold Tileset") is confirmed (Alt+E):
#   - the tileset itself, the dialog as it comes (the type and count the
#     image recorded): the file must equal the tileset byte for byte;
#   - a PNG that tiles of 32 and of 16 pixels both fit, tile type 2 typed
#     into the dialog: the file must equal what png2tst makes of the PNG
#     with --tile-type 2;
#   - the tileset's picture with a half-transparent pixel: GIMP must show
#     the refusal in a message, and no file may be left.
# (scripts/desktop/gimp_pictures.py makes the PNGs.)
# Screenshots go to SHOTS (gimp-*.png), the dialog's as
# gimp-export-dialog.png. Prints lines for the test's table.
#   gimp_export_check.sh TILESET WORK SHOTS
set -euo pipefail
source "$(dirname "$0")/session.sh"
tileset=$1 work=$2 shots=$3
fail() { echo "GIMP: $*" >&2; exit 1; }

# The pictures, each with a name of its own (GIMP titles a window with it).
cp "$tileset" "$work/gimp-tileset.tst"
tst2png --quiet -o "$work/gimp-picture.png" "$tileset"
python3 "$(dirname "$0")/gimp_pictures.py" "$work/gimp-picture.png" "$work/gimp-strip.png" \
  "$work/gimp-half-transparent.png"
png2tst --quiet --tile-type 2 -o "$work/gimp-expected-type2.tst" "$work/gimp-strip.png"

gimp-3.0 --no-splash "$work/gimp-tileset.tst" "$work/gimp-strip.png" \
  "$work/gimp-half-transparent.png" >"$shots/gimp.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
started=$SECONDS
# The pictures open one after the other; the last one's title says all are.
window=$(wait_window '\[gimp-half-transparent\]' 180)
[ -n "$window" ] || { screenshot "$shots/gimp-not-opened.png" || true; fail "the pictures did not open"; }
opened=$((SECONDS - started))
# GIMP greets a new user with its welcome dialog; closed as a person does.
welcome=$(wait_window '^Welcome to GIMP' 5)
if [ -n "$welcome" ]; then
  focus_window "$welcome"
  press Escape
fi

# Exports the picture in GIMP's tab INDEX (Alt+INDEX shows it; the window's
# title then names it, less its extension, as [STEM]) as EXPORTED, typing
# TILE_TYPE into the tileset dialog first when given.
export_as() {  # INDEX STEM EXPORTED [TILE_TYPE]
  local index=$1 stem=$2 exported=$3 type=${4:-} dialog settings
  focus_window "$window"
  press "alt+$index"
  window=$(wait_window "\\[$stem\\]" 10)
  [ -n "$window" ] || { screenshot "$shots/gimp-$stem.png" || true; fail "no window for $stem"; }
  sleep 1
  screenshot "$shots/gimp-$stem.png"
  press ctrl+shift+e
  dialog=$(wait_window '^Export Image$' 20)
  [ -n "$dialog" ] || { screenshot "$shots/gimp-$stem-no-dialog.png"; fail "$stem: no Export Image dialog"; }
  focus_window "$dialog"
  sleep 1
  press ctrl+a
  type_text "$exported"
  press Return
  settings=$(wait_window '^Export Image as Brackenfold Tileset$' 20)
  [ -n "$settings" ] || { screenshot "$shots/gimp-$stem-no-settings.png"; fail "$stem: no tileset dialog"; }
  focus_window "$settings"
  sleep 1
  if [ -n "$type" ]; then
    # Alt+T, the type field's mnemonic, gives it the keyboard; the number
    # typed over the offered one, Tab moves on to the count, which follows.
    press alt+t
    press ctrl+a
    type_text "$type"
    press Tab
  fi
  # The pointer to the dialog's corner, where no tooltip hides a field (but
  # not off it: with no window manager, the keyboard follows the pointer).
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$settings")"
  : "$X" "$Y" "$SCREEN" "$WINDOW"
  xdotool mousemove --window "$settings" $((WIDTH - 4)) $((HEIGHT - 4))
  sleep 1
  window_screenshot "$shots/gimp-$stem-export-dialog.png" "$settings"
  # Its Export button, by its mnemonic (Return only confirms from a field
  # that activates the default).
  press alt+e
}

export_as 1 gimp-tileset "$work/gimp-exported.tst"
wait_file "$work/gimp-exported.tst" 20 ||
  { screenshot "$shots/gimp-not-exported.png"; fail "the tileset: nothing exported"; }
cmp -s "$work/gimp-exported.tst" "$tileset" || fail "the tileset: not exported byte for byte"
cp "$shots/gimp-gimp-tileset-export-dialog.png" "$shots/gimp-export-dialog.png"
echo "GIMP|tileset, the dialog as offered (the pictures opened in $opened s)|byte for byte"

export_as 2 gimp-strip "$work/gimp-exported-type2.tst" 2
wait_file "$work/gimp-exported-type2.tst" 20 ||
  { screenshot "$shots/gimp-not-exported.png"; fail "the PNG: nothing exported"; }
cmp -s "$work/gimp-exported-type2.tst" "$work/gimp-expected-type2.tst" ||
  fail "the PNG: not what png2tst --tile-type 2 makes of it"
echo "GIMP|PNG, tile type 2 typed|png2tst's, byte for byte"

export_as 3 gimp-half-transparent "$work/gimp-refused.tst"
message=$(wait_window '^GIMP Message$' 20)
[ -n "$message" ] || { screenshot "$shots/gimp-refused.png"; fail "a half-transparent pixel: no message"; }
# The export dialog, which GIMP keeps open for another name, closed (Escape),
# so that the message shows in front of the picture.
chooser=$(wait_window '^Export Image$' 5)
if [ -n "$chooser" ]; then
  focus_window "$chooser"
  press Escape
fi
sleep 1
window_screenshot "$shots/gimp-refused.png" "$message"
[ ! -e "$work/gimp-refused.tst" ] || fail "a half-transparent pixel: a file was left"
echo "GIMP|a half-transparent pixel|refused in GIMP's message (gimp-refused.png), no file"
