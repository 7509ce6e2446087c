#!/usr/bin/env bash
# The desktop as a person meets it: run by scripts/test_installed.sh in a
# throwaway root (Debian 12 or 13) where the project's packages and the
# desktops' programs are installed, with no desktop set. Each program runs
# on a virtual X display of its own, driven by real input events
# (scripts/desktop/session.sh):
#   - the associations: `xdg-mime query default` names an entry of ours that
#     runs the release's viewer (Loupe on Debian 13, Eye of GNOME on Debian
#     12); `gio mime` lists every entry whose program is installed, and no
#     other; `gio open` and `xdg-open` open the tileset in that viewer (a
#     window titled with the file's name) and exit 0; KDE offers Gwenview
#     alone (`ktraderclient5` on Debian 12, `kde_applications` on 13);
#   - the smoke test (scripts/desktop/viewer_check.sh): each viewer shows the
#     tileset's picture in a window titled with its name within 20 s, with no
#     other window; eog, Gwenview and KolourPaint save it as a tileset again
#     (Save As, the name typed), byte for byte;
#   - on Debian 13, GIMP's Export As (scripts/desktop/gimp_export_check.sh);
#   - then the viewers but one removed: on Debian 13 only Loupe left, which
#     the default must still open; on Debian 12 eog removed, whose entry
#     xdg-mime still names (it comes first and xdg-mime ignores TryExec), so
#     that entry must open the tileset in the next viewer, Gwenview.
# Screenshots and the programs' output go to SHOTS; at the end, a table.
#   desktop_check.sh TILESET WORK SHOTS [KDE_APPLICATIONS]
# (KDE_APPLICATIONS: the kde_applications program, where ktraderclient5 is
# missing.)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/desktop/session.sh
tileset=$(realpath "$1") work=$2 shots=$3 kde_applications=${4:-}
mkdir -p "$shots"
type=image/x-brackenfold-tileset
applications=/usr/share/applications
fail() { echo "desktop: $*" >&2; exit 1; }
# Window titles carry characters beyond ASCII (GIMP's "–"): xdotool reads
# them, and Qt runs, in a UTF-8 locale.
export LANG=C.UTF-8
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
release=$(. /etc/os-release && echo "$VERSION_ID")
tst2png --quiet -o "$work/picture.png" "$tileset"

# Runs a command on an X display and a session bus of its own, then ends
# both and whatever still runs there. (The bus and the services it starts,
# such as the accessibility bus, keep their chatter to themselves.)
on_own_display() {  # COMMAND...
  (
    start_display "$work/display-$BASHPID" || exit 1
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null)
    status=0
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 <<<"$bus") "$@" || status=$?
    kill "$(tail -n 1 <<<"$bus")" 2>/dev/null || true
    stop_display 2>/dev/null
    exit "$status"
  )
}


# The viewer this release's GNOME opens tilesets in, and its entry.
case $release in
  12) viewer=eog ;;
  13) viewer=loupe ;;
  *) fail "Debian $release is not one this check knows" ;;
esac

# --- the associations ---
# The entries whose program is installed are offered, and no others.
check_offers() {
  local entry program listed offered=()
  listed=$(gio mime "$type" | sed -n '/^Registered applications:/,/^Recommended/p')
  for entry in "$applications"/brackenfold-tileset-*.desktop; do
    program=$(sed -n 's/^TryExec=//p' "$entry")
    if command -v "$program" >/dev/null; then
      grep -q "$(basename "$entry")" <<<"$listed" || fail "gio mime does not offer $(basename "$entry")"
      offered+=("$program")
    else
      ! grep -q "$(basename "$entry")" <<<"$listed" ||
        fail "gio mime offers $(basename "$entry"), whose $program is not installed"
    fi
  done
  echo "gio mime: \"Open With\" offers ${offered[*]}"
}

# The default as xdg-mime (no desktop set) and GIO name it.
check_default() {  # EXPECTED_ENTRY_PROGRAM
  local entry gio_default
  entry=$(xdg-mime query default "$type")
  [ -f "$applications/$entry" ] || fail "xdg-mime names '$entry', which is no installed entry"
  [ "$(sed -n 's/^TryExec=//p' "$applications/$entry")" = "$1" ] ||
    fail "xdg-mime names $entry, not the entry for $1"
  gio_default=$(gio mime "$type" | sed -n 's/^Default application for .*: //p')
  echo "xdg-mime: $entry; gio: $gio_default"
}

cp "$tileset" "$work/opened.tst"
# Opens the tileset with gio open, then xdg-open, the way a double-click
# does: in VIEWER.
check_opening() {  # VIEWER
  on_own_display bash -c "set -e
    bash scripts/desktop/open_check.sh $1 '$work/opened.tst' '$shots' gio open
    bash scripts/desktop/open_check.sh $1 '$work/opened.tst' '$shots' xdg-open"
}

echo "== the associations, with the viewers installed"
check_default "$viewer"
check_offers
check_opening "$viewer"
# --- the smoke test: each program on its own display, three at a time ---
echo "== the smoke test"
if [ "$release" = 12 ]; then
  # Debian 12's Ristretto (0.12) takes libmagic's word for a file's type:
  # the magic entry docs/gtk-gnome.md points to, added as a user adds it.
  cat docs/upstream/brackenfold-tileset.magic >>/etc/magic
  grep -q "Brackenfold Tileset" /etc/magic || fail "docs/upstream/ gives no magic entry"
fi
# PROGRAM [KEYS that change the picture and back, so that saving encodes it]
case $release in
  12) checks=("eog ctrl+r ctrl+shift+r" "gwenview ctrl+r ctrl+r ctrl+r ctrl+r" kolourpaint
        ristretto feh gthumb) ;;
  13) checks=("eog ctrl+r ctrl+shift+r" "gwenview ctrl+r ctrl+r ctrl+r ctrl+r" kolourpaint
        loupe ristretto feh) ;;
esac
savers=" eog gwenview kolourpaint "
smoke() {  # PROGRAM [KEYS...]
  local program=$1 file=$work/shown-in-$1.tst saved=""
  shift
  cp "$tileset" "$file"
  [[ "$savers" != *" $program "* ]] || saved=$work/saved-by-$program.tst
  on_own_display bash scripts/desktop/viewer_check.sh "$program" "$file" "$work/picture.png" \
    "$shots" $saved "$@" >"$work/result-$program" 2>"$work/error-$program"
}
run_group() {  # CHECK...
  local check pids=() failed=0 pid
  for check in "$@"; do
    # shellcheck disable=SC2086 # a program and its keys
    smoke $check &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  return "$failed"
}
status=0
if [ "$release" = 13 ]; then
  # GIMP's Export As beside the first group.
  on_own_display env HOME="$work/gimp-home" bash scripts/desktop/gimp_export_check.sh \
    "$tileset" "$work" "$shots" >"$work/result-gimp" 2>"$work/error-gimp" &
  gimp=$!
fi
run_group "${checks[@]:0:3}" || status=1
run_group "${checks[@]:3}" || status=1
[ "$release" != 13 ] || wait "$gimp" || status=1
printf '%-12s %-22s %s\n' program "window seen" "saved file equal"
for check in "${checks[@]}"; do
  program=${check%% *}
  if [ -s "$work/result-$program" ]; then
    IFS='|' read -r _ seen saved <"$work/result-$program"
    printf '%-12s %-22s %s\n' "$program" "yes, in $seen s" "$saved"
  else
    printf '%-12s %-22s %s\n' "$program" "FAILED" "$(tr '\n' ' ' <"$work/error-$program")"
  fi
done
if [ "$release" = 13 ]; then
  cat "$work/result-gimp" | tr '|' ' ' | sed 's/^/  /'
  [ ! -s "$work/error-gimp" ] || sed 's/^/  /' "$work/error-gimp"
fi
echo "screenshots: $shots/"
[ "$status" -eq 0 ] || fail "the smoke test failed"

# --- KDE's list, in KDE's order: ktraderclient5 (Debian 12), or on Debian 13,
# whose KDE tools have none, kde_applications (tests/kde/), through the same
# KService. KDE offers Gwenview alone (cmake/desktop_entries.cmake). KService
# lists applications through a menu, which Plasma installs: a minimal one
# stands in for it. KService's database (ksycoca) goes to a cache folder of
# the check's own: the smoke test's KDE programs may have built one in the
# user's cache before the menu existed, holding no applications, and KService
# does not notice a menu that appeared since.
mkdir -p "$work/xdg/menus" "$work/kde-cache"
cat >"$work/xdg/menus/applications.menu" <<'MENU'
<Menu><Name>Applications</Name><DefaultAppDirs/><Include><All/></Include></Menu>
MENU
kde_list() {
  if command -v ktraderclient5 >/dev/null; then
    ktraderclient5 --mimetype "$type" 2>/dev/null | sed -n "s/^Name *: *'\\(.*\\)'$/\\1/p"
  else
    [ -x "$kde_applications" ] || fail "no KDE list: ktraderclient5 and kde_applications are missing"
    "$kde_applications" "$type" 2>/dev/null | cut -f 1
  fi
}
listed=$(XDG_CURRENT_DESKTOP=KDE XDG_CONFIG_DIRS=$work/xdg:/etc/xdg XDG_CACHE_HOME=$work/kde-cache kde_list)
[ "$listed" = Gwenview ] || fail "KDE offers $(tr '\n' ' ' <<<"$listed"), not Gwenview alone"
echo "KDE offers: $listed"

# --- one viewer removed, or all but Loupe ---
case $release in
  12) removed=(eog) left=gwenview ;;
  13) removed=(eog gwenview ristretto feh kolourpaint gimp) left=loupe ;;
esac
echo "== the associations, with ${removed[*]} removed"
apt-get remove -y "${removed[@]}" >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "could not remove ${removed[*]}"; }
check_offers
entry=$(xdg-mime query default "$type")
[ -f "$applications/$entry" ] || fail "xdg-mime names '$entry', which is no installed entry"
echo "xdg-mime: $entry"
check_opening "$left"
