#!/usr/bin/env bash
# `cmake --install` of the library's two components, staged under a folder
# of its own (DESTDIR), then the installed-library check built against the
# staged files as a user builds against installed ones: with pkg-config
# (told the staging folder as its sysroot) and with a CMake project's
# find_package. Each must decode every fixture as the plug-in does.
#   check_install.sh BUILD_DIR WORK_DIR EXPORT_FIXTURES CHECK_SOURCE_DIR
set -euo pipefail
build=$1 work=$2 export_fixtures=$3 check=$4
rm -rf "$work"
mkdir -p "$work/fixtures"
stage=$work/stage
for component in library library_dev; do
  DESTDIR=$stage cmake --install "$build" --component "$component" >/dev/null
done
"$export_fixtures" "$work/fixtures"

pkg_config() {
  PKG_CONFIG_SYSROOT_DIR=$stage PKG_CONFIG_PATH=$(dirname "$(find "$stage" -name brackenfold-tileset.pc)") \
    pkg-config "$@" brackenfold-tileset
}
# (pkgconf puts the sysroot in front of the variables too; others may not.)
libdir=$(pkg_config --variable=libdir)
[[ $libdir == "$stage"/* ]] || libdir=$stage$libdir
# shellcheck disable=SC2046  # the flags are words
cc -std=c99 -Wall -Wextra -Werror -o "$work/check-pkg-config" "$check/check.c" \
  $(pkg_config --cflags --libs) -Wl,-rpath,"$libdir"
"$work/check-pkg-config" "$work/fixtures" "pkg-config, installed by cmake --install"

config=$(dirname "$(find "$stage" -name BrackenfoldTilesetConfig.cmake)")
cmake -S "$check" -B "$work/check-cmake" -DBrackenfoldTileset_DIR="$config" >/dev/null
cmake --build "$work/check-cmake" >/dev/null
"$work/check-cmake/tileset_check" "$work/fixtures" "find_package, installed by cmake --install"
rm -rf "$work"
