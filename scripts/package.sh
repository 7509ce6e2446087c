#!/usr/bin/env bash
# Builds the releases into build/packages/:
#   - the Debian packages, made by CPack from the install rules with the /usr
#     prefix and Debian's hardening flags: the plug-in, the tools (tst2png,
#     png2tst, tst-thumbnailer, the MIME type), the gdk-pixbuf loader, the Qt 5
#     and Qt 6 plug-ins, the imlib2 loader, the C library and its development
#     files, the Python module;
#   - the Windows zip: the self-contained plug-in DLL and its header, the WIC
#     codec DLL, the Tiled extension, how to install them, and the licence;
#   - the Windows installer (MSI) of the WIC codec, built with wixl.
# Version numbers come from the project's version in CMakeLists.txt.
#   bash scripts/package.sh               Debian 12's packages, the zip, the MSI
#   bash scripts/package.sh --debian 13   Debian 13's, built in a throwaway
#                                         Debian 13 root, in build/packages/debian13/
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --debian ]; then
  [ "${2:-}" = 13 ] || { echo "package.sh: --debian takes 13" >&2; exit 2; }
  exec bash scripts/debian13_root.sh bash scripts/debian13_build.sh
fi
source scripts/packages.sh
ensure_packages cmake make g++ pkg-config libpng-dev nlohmann-json3-dev libgdk-pixbuf-2.0-dev \
  shared-mime-info qtbase5-dev qt6-base-dev libimlib2-dev python3-dev dpkg-dev file \
  g++-mingw-w64-x86-64-posix wixl

out=build/packages
rm -rf "$out"
mkdir -p "$out"

# Debian's compiler and linker flags, hardening included; CMake reads
# CFLAGS, CXXFLAGS and LDFLAGS but not CPPFLAGS, so those join the others.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
build=build/package
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DBRACKENFOLD_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
if ! (cd "$build" && cpack -B "$PWD/cpack" >"$PWD/cpack.log" 2>&1); then
  cat "$build/cpack.log" >&2
  exit 1
fi
cp "$build"/cpack/*.deb "$out/"
unset CFLAGS CXXFLAGS LDFLAGS CPPFLAGS

# The Windows zip.
version=$(sed -n 's/^project(brackenfold_tst VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
windows=build/package-windows
rm -rf "$windows"
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBRACKENFOLD_TOOLS=OFF \
  -DBRACKENFOLD_DESKTOP=OFF -DBRACKENFOLD_WERROR=ON >/dev/null
cmake --build "$windows" -j"$(nproc)" --target brackenfold_tst brackenfold_wic wic_installer >/dev/null
stage=$windows/brackenfold-tileset-$version-windows-x64
rm -rf "$stage"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/brackenfold_tst.dll" "$windows/bin/brackenfold_tst.dll"
x86_64-w64-mingw32-strip -o "$stage/brackenfold_tst_wic.dll" "$windows/bin/brackenfold_tst_wic.dll"
cp include/brackenfold_tst.h src/tiled/brackenfold-tileset.js "$stage/"
# Texts with Windows line ends, for Notepad.
sed "s/@PROJECT_VERSION@/$version/; s/\$/\r/" packaging/windows/INSTALL.txt >"$stage/INSTALL.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
(cd "$windows" && cmake -E tar cf "$OLDPWD/$out/$(basename "$stage").zip" --format=zip \
  "$(basename "$stage")")
cp "$windows/packages/brackenfold-tileset-$version-x64.msi" "$out/"

ls -1 "$out"
