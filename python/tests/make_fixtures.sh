#!/usr/bin/env bash
# Writes the Python tests' fixtures into FOLDER: the largest tileset (32767
# tiles of tile art, 100 MB) made by make_sample, then the fixture table with
# the plug-in's picture of each file, the largest's included, written by the
# release build's export_fixtures.
#   bash python/tests/make_fixtures.sh EXPORT_FIXTURES MAKE_SAMPLE FOLDER
set -euo pipefail
export_fixtures=${1:?usage: make_fixtures.sh EXPORT_FIXTURES MAKE_SAMPLE FOLDER}
make_sample=${2:?usage: make_fixtures.sh EXPORT_FIXTURES MAKE_SAMPLE FOLDER}
folder=$(realpath -m "${3:?usage: make_fixtures.sh EXPORT_FIXTURES MAKE_SAMPLE FOLDER}")
rm -rf "$folder"
mkdir -p "$folder"
"$make_sample" --tiles 32767 "$folder/largest.tst" >/dev/null
"$export_fixtures" "$folder" "$folder/largest.tst"
echo "fixtures written to $folder"
