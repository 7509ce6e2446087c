#!/usr/bin/env bash
# The WIC codec in a fresh Wine prefix, through Wine's own WIC: registered
# with regsvr32, tested by wic_tests.exe, unregistered; then installed with
# its MSI, tested again from Program Files, uninstalled. Each time the
# registry (and, for the MSI, the disk) must be as it was before.
#   wic_registration_test.sh CODEC.dll wic_tests.exe INSTALLER.msi
set -euo pipefail
codec=$1 tests=$2 msi=$3
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/wic-prefix.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
fail() { echo "wic_registration_test: $*" >&2; exit 1; }

# HKEY_CLASSES_ROOT (Software\Classes, per machine and per user) as Wine
# keeps it on disk, without its timestamps. Wine rewrites other keys of its
# own (device lists, driver dates) as it runs, and Windows Installer makes
# its three empty lists (Installer\Features, Products, UpgradeCodes) the
# first time it installs anything; what it lists in them still counts.
snapshot() {
  wineserver -w
  for hive in system.reg user.reg; do
    awk '/^\[/ {
           keep = /^\[Software\\\\Classes/ &&
                  !/^\[Software\\\\Classes\\\\Installer\\\\(Features|Products|UpgradeCodes)\] /
         }
         keep && !/^#time=/' "$WINEPREFIX/$hive" |
      sed 's/^\(\[.*\]\) [0-9]*$/\1/'
  done
}
same_registry() {  # WHAT BEFORE
  local after
  after=$(snapshot)
  if [ "$after" != "$2" ]; then
    diff <(echo "$2") <(echo "$after") | head -n 40 >&2
    fail "HKEY_CLASSES_ROOT differs after $1"
  fi
  # Nor anywhere else: no key or value names the product or its classes.
  if grep -iE 'brackenfold|0E5C7A52-E73D|726C0B75-D50E' "$WINEPREFIX"/*.reg >&2; then
    fail "the registry still names the codec after $1"
  fi
}

"$wine" wineboot --init >/dev/null 2>&1
wineserver -w
sleep 2  # Wine goes on writing keys for a moment after wineboot
before=$(snapshot)

echo "== regsvr32"
"$wine" regsvr32 /s "$(winepath -w "$codec")" || fail "regsvr32 failed"
wineserver -w
grep -q 'Instance\\\\{0E5C7A52-E73D-4A31-AAD5-89E1F2F753EF}' "$WINEPREFIX/system.reg" ||
  fail "regsvr32 did not list the decoder in WIC's decoder category"
"$wine" "$tests" --gtest_brief=1 || fail "the codec failed its tests after regsvr32"
"$wine" regsvr32 /s /u "$(winepath -w "$codec")" || fail "regsvr32 /u failed"
same_registry "regsvr32 /u" "$before"

echo "== msiexec"
"$wine" msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i failed"
installed="$WINEPREFIX/drive_c/Program Files/Brackenfold Tileset/brackenfold_tst_wic.dll"
[ -f "$installed" ] || fail "the MSI put no codec under Program Files"
wineserver -w
grep -q 'Program Files\\\\Brackenfold Tileset\\\\brackenfold_tst_wic.dll' "$WINEPREFIX/system.reg" ||
  fail "the MSI registered no codec under Program Files"
"$wine" "$tests" --gtest_brief=1 || fail "the codec failed its tests after the MSI"
"$wine" msiexec /x "$(winepath -w "$msi")" /qn || fail "msiexec /x failed"
[ ! -e "$(dirname "$installed")" ] || fail "uninstalling left $(dirname "$installed")"
same_registry "msiexec /x" "$before"
echo "registered, decoded and removed twice: by regsvr32 and by the MSI, nothing left"
