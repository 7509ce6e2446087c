#!/usr/bin/env bash
# The web tests, on the fixture table of the other front ends (and the
# largest tileset), written out by the release build with the plug-in's
# pictures as the oracle:
#   - the npm package under Node's test runner, imported and required;
#   - the package as web developers build with it: esbuild (iife, cjs, esm),
#     Vite and webpack pages in headless Chromium, TypeScript 5.0, 5.9 and 7
#     in strict mode, module and classic workers, publint and attw;
#   - the viewer page in headless Chromium;
#   - the Tiled extension (src/tiled/), the format's second reader and
#     writer, against the plug-in's pictures and the core's files and
#     refusals, on the fixtures, the golden pairs and the fuzzers' seeds.
# The tools come from npm at the versions tests/web/package-lock.json pins
# (npm ci), in a folder that is removed afterwards; the package is packed
# and installed from its tarball, as a user installs it.
#   bash tests/web/run.sh RELEASE_BUILD_FOLDER   (after scripts/web.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
release=$(realpath "${1:?usage: run.sh RELEASE_BUILD_FOLDER}")
web=$PWD/build/web
extension=$PWD/src/tiled/brackenfold-tileset.js
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/fixtures"
"$release/bin/make_sample" --tiles 32767 "$work/fixtures/largest.tst"
"$release/bin/export_fixtures" "$work/fixtures" "$work/fixtures/largest.tst"
# For the Tiled extension's tests: the golden pairs, and the fuzzers' seeds
# with the plug-in's pictures of them.
"$release/bin/export_fixtures" --golden "$work/fixtures"
mkdir -p "$work/fixtures/seeds/"{reader,writer,stream}
"$release/bin/make_corpus" "$work/fixtures/seeds/"{reader,writer,stream}
"$release/bin/export_fixtures" --files "$work/fixtures" "$work/fixtures/seeds/"*/*

cp tests/web/package.json tests/web/package-lock.json tests/web/chromium.mjs tests/web/tiled_host.mjs \
  tests/web/*.test.mjs tests/web/*.test.cjs "$work/"
cp src/web/package/README.md "$work/package-readme.md"
cd "$work"
npm ci --no-audit --no-fund
npm pack "$web/package" --silent >/dev/null
npm install --no-save --no-audit --no-fund ./brackenfold-tileset-*.tgz
TST_WEB_FIXTURES=$work/fixtures TST_WEB_PAGE=$web/index.html TST_WEB_PACKAGE=$web/package \
  TST_TILED_EXTENSION=$extension \
  node --test --test-concurrency=1 package.test.mjs package.test.cjs consumers.test.mjs \
  viewer.test.mjs tiled_extension.test.mjs
