#!/usr/bin/env bash
# Inside a Debian 13 root (scripts/debian13_root.sh): builds the project
# with Debian's hardening flags for /usr, tests included, and makes its
# Debian 13 packages in build/packages/debian13/ with CPack: the plug-in,
# the tools, the gdk-pixbuf loader, the Qt 5 and Qt 6 plug-ins, the imlib2
# loader, the glycin loader, the GIMP plug-in, the C library and its
# development files, and the Python module.
#   bash scripts/debian13_build.sh   (the build is build/debian13/build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/debian13/build
out=build/packages/debian13
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=ON \
  -DBRACKENFOLD_WERROR=ON -DBRACKENFOLD_TOOLS=ON -DBRACKENFOLD_DESKTOP=ON -DBRACKENFOLD_BENCH=OFF \
  -DBRACKENFOLD_FUZZ=OFF -DBRACKENFOLD_SANITIZE= >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -rf "$out" "$build/cpack"
mkdir -p "$out"
if ! (cd "$build" && cpack -B "$PWD/cpack" >"$PWD/cpack.log" 2>&1); then
  cat "$build/cpack.log" >&2
  exit 1
fi
cp "$build"/cpack/*.deb "$out/"
ls -1 "$out"
