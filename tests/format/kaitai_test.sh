#!/usr/bin/env bash
# The Kaitai Struct description of the format against the core and the
# plug-in: compiled to Python by kaitai-struct-compiler (from npm, at the
# versions package-lock.json pins, its cache in the work folder), then run
# with Debian's python3-kaitaistruct over every fixture, golden pair and
# conformance file, short, long and refused ones included.
#   kaitai_test.sh WORK_FOLDER EXPORT_FIXTURES DESCRIBE_TILESETS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
work=${1:?usage: kaitai_test.sh WORK_FOLDER EXPORT_FIXTURES DESCRIBE_TILESETS}
export_fixtures=${2:?} describe=${3:?}
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "$work/fixtures" "$work/pictures" "$work/parser"
mkdir -p "$work/fixtures" "$work/pictures"
cp "$here/package.json" "$here/package-lock.json" "$here/compile_ksy.cjs" "$work/"
(cd "$work" && npm ci --prefer-offline --no-audit --no-fund --no-update-notifier --loglevel=error \
  --cache "$work/npm-cache")
node "$work/compile_ksy.cjs" "$source/docs/brackenfold_tileset.ksy" "$work/parser"

"$export_fixtures" "$work/fixtures"
"$describe" "$work/pictures" "$work"/fixtures/*.tst "$source"/tests/golden/*.tst \
  "$source"/tests/conformance/*.tst "$source"/tests/conformance/refused/*.tst >"$work/core.jsonl"
/usr/bin/python3 "$here/kaitai_test.py" "$work/parser" "$work/core.jsonl"
