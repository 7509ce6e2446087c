#!/usr/bin/env bash
# The web tests: the npm package under Node's own test runner and the viewer
# in headless Chromium, on the fixture table of the other front ends (and
# the largest tileset), written out by the release build with the plug-in's
# pictures as the oracle. The package is packed and installed as a user
# installs it, with puppeteer-core beside it, in a folder that is removed
# afterwards.
#   bash tests/web/run.sh RELEASE_BUILD_FOLDER   (after scripts/web.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
release=$(realpath "${1:?usage: run.sh RELEASE_BUILD_FOLDER}")
web=$PWD/build/web
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/fixtures"
"$release/bin/make_sample" --tiles 32767 "$work/fixtures/largest.tst"
"$release/bin/export_fixtures" "$work/fixtures" "$work/fixtures/largest.tst"

cd "$work"
npm init -y >/dev/null
npm pack "$web/package" --silent >/dev/null
npm install --no-audit --no-fund ./brackenfold-tileset-*.tgz puppeteer-core@24.43.1
cp "$OLDPWD"/tests/web/*.test.mjs .
TST_WEB_FIXTURES=$work/fixtures TST_WEB_PAGE=$web/index.html \
  node --test --test-concurrency=1 package.test.mjs viewer.test.mjs
