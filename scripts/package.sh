#!/usr/bin/env bash
# Builds the Debian package in Release with Debian's hardening flags: build-package/findtext_*.deb
# (BUILD_DIR another folder). Arguments go to CMake, such as -DFINDTEXT_MAINTAINER=... and
# -DFINDTEXT_HOMEPAGE=... . Every date in the package is the changelog's, so that two builds of one
# tree are the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" dpkg-dev file
dir=${BUILD_DIR:-$root/build-package}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Timestamp)}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags maps the folder it runs in, the checkout's top, out of the paths that the debug
# information records (and the build id sums up, which stripping keeps); so is the build folder.
flags() { (cd "$root" && dpkg-buildflags --get "$1"); }
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFINDTEXT_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS) -ffile-prefix-map=$dir=build-package" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >/dev/null
cmake --build "$dir"
rm -f "$dir"/findtext_*.deb
(cd "$dir" && cpack -G DEB >"$dir/cpack.log" 2>&1) || { cat "$dir/cpack.log" >&2; exit 1; }
ls "$dir"/findtext_*.deb
