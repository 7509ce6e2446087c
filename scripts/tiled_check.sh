#!/usr/bin/env bash
# Tiled itself with the Brackenfold Tileset extension (src/tiled/) in its
# extensions folder and no Qt image plug-in of ours, headless
# (QT_QPA_PLATFORM=offscreen), HOME and the XDG folders under build/:
#   - through the extension's format (scripts/tiled_check.js), every fixture,
#     golden pair and fuzz seed is read as File > Open reads it, its picture
#     drawn by Tiled and held against the plug-in's lines, and written back
#     as File > Export As writes it: a complete file byte for byte, any other
#     as png2tst makes it of tst2png's picture (the core's encoder); every
#     file the plug-in refuses is refused, the malformed fixtures with the
#     core's sentences;
#   - `tiled --export-tileset` turns the sample into a .tst (byte for byte)
#     and a .tsx (its tile size, columns and count) that turns back into the
#     sample, and refuses a malformed file, saying why.
#   bash scripts/tiled_check.sh BUILD_FOLDER   (a build with the tests: export_fixtures,
#                                               make_corpus, tst2png, png2tst)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: tiled_check.sh BUILD_FOLDER}")
fail() { echo "tiled check: $*" >&2; exit 1; }

# Our Qt plug-in would open tilesets by itself: it must not be there.
for plugins in /usr/lib/*/qt5/plugins/imageformats /usr/lib/*/qt6/plugins/imageformats; do
  [ ! -e "$plugins/libqbrackenfold_tst.so" ] || fail "$plugins holds our Qt plug-in"
done
unset QT_PLUGIN_PATH

work=$PWD/build/tiled-check
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fixtures" "$work/out" "$work/expected" "$work/seeds/"{reader,writer,stream}
source scripts/tiled_home.sh
tiled_home "$work" src/tiled/brackenfold-tileset.js
export QT_QPA_PLATFORM=offscreen

"$build/bin/export_fixtures" "$work/fixtures"
"$build/bin/export_fixtures" --golden "$work/fixtures"
"$build/bin/make_corpus" "$work/seeds/"{reader,writer,stream}
# The seeds but the header of the largest tileset, whose picture Tiled's
# script engine would take minutes to compare pixel by pixel.
rm "$work/seeds/reader/header-only-largest"
"$build/bin/export_fixtures" --files "$work/fixtures" "$work/seeds/"*/*

tiled --evaluate scripts/tiled_check.js "$work/fixtures" "$work/out" >"$work/tiled.log" 2>&1 || true
result=$(cat "$work/out/result" 2>/dev/null || true)
if [[ "$result" != passed* ]]; then
  cat "$work/tiled.log"
  fail "${result:-Tiled did not finish the check}"
fi
# Refused with the core's sentences: Tiled logs each refusal.
while IFS= read -r reason; do
  grep -qF "not a Brackenfold tileset: $reason" "$work/tiled.log" ||
    { cat "$work/tiled.log"; fail "no refusal saying '$reason'"; }
done < <(sed -n 's/.*"reason": "\([^"]*\)".*/\1/p' "$work/fixtures/fixtures.json")

# Written back: a complete file as it was, any other as the core writes its
# picture with its type and count (tst2png records them, png2tst takes them).
written=0 remade=0
while IFS=$'\t' read -r input output; do
  written=$((written + 1))
  cmp -s "$input" "$output" && continue
  remade=$((remade + 1))
  "$build/bin/tst2png" --quiet -o "$work/expected/picture.png" "$input"
  "$build/bin/png2tst" --quiet -o "$work/expected/file.tst" "$work/expected/picture.png"
  cmp -s "$work/expected/file.tst" "$output" || fail "$input was written back unlike the core's file"
done <"$work/out/manifest.tsv"
echo "Tiled $(tiled --version | sed 's/^Tiled //') with the extension: ${result#passed } files read" \
  "(their pictures drawn as the plug-in's lines, the refused ones refused), $written written back" \
  "($((written - remade)) byte for byte, $remade as the core writes them)"

# The command line: the sample to .tst, to .tsx and from that .tsx back to
# .tst; the format named, for a name whose whole suffix is not ".tst"; and a
# refusal.
cp samples/demo.tst "$work/demo.tst"
(cd "$work" && tiled --export-tileset demo.tst again.tst && tiled --export-tileset demo.tst demo.tsx &&
  tiled --export-tileset demo.tsx back.tst && tiled --export-tileset tst demo.tst demo.copy.tst) \
  >"$work/export.log" 2>&1 || { cat "$work/export.log"; fail "tiled --export-tileset failed"; }
for copy in again back demo.copy; do
  cmp -s samples/demo.tst "$work/$copy.tst" || fail "tiled --export-tileset changed the sample in $copy.tst"
done
if ! grep -q 'tilewidth="32" tileheight="32" tilecount="18" columns="9"' "$work/demo.tsx" ||
  ! grep -q '<image source="demo.tst" width="288" height="64"/>' "$work/demo.tsx"; then
  cat "$work/demo.tsx"
  fail "the sample's .tsx is not the sample's tileset"
fi
bad=$work/fixtures/Version19.tst
if tiled --export-tileset "$bad" "$work/bad.tsx" >"$work/export.log" 2>&1; then
  fail "tiled --export-tileset took $bad"
fi
grep -qxF "not a Brackenfold tileset: the version field is 19, not 20" "$work/export.log" ||
  { cat "$work/export.log"; fail "tiled --export-tileset did not say why it refused $bad"; }
echo "tiled --export-tileset: the sample to .tst byte for byte, to .tsx and back, with the format" \
  "named; a malformed file refused, saying why"
