#!/usr/bin/env bash
# Builds the Debian package from debian/ as a distribution builds it, with dpkg-buildpackage, into
# build-package/ (BUILD_DIR another folder): build-package/findtext_VERSION_amd64.deb, its debug
# symbols and the .changes and .buildinfo; with --source also the source package (.dsc and
# .tar.xz). The tree is copied to build-package/findtext-VERSION/ first, so the checkout stays as
# it was. The tests run during the build (dh_auto_test) unless DEB_BUILD_OPTIONS holds nocheck.
# Every date in the package is debian/changelog's, so two builds of one tree are the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary_only=(-b)
case ${1:-} in
  --source) binary_only=() ;;
  "") ;;
  *) echo "usage: package.sh [--source]" >&2; exit 2 ;;
esac
# Without the tests, their build dependencies (<!nocheck> in debian/control) are not needed either.
profile=()
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then
  profile=(-Pnocheck)
  bash "$root/scripts/install-deps.sh" debhelper dpkg-dev
else
  bash "$root/scripts/install-deps.sh" --tests debhelper dpkg-dev
fi
dir=${BUILD_DIR:-$root/build-package}
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
tree="$dir/findtext-$version"
mkdir -p "$dir"
rm -rf "$tree" "$dir"/findtext[_-]*
mkdir "$tree"
tar -C "$root" --exclude='./build*' --exclude=./.git --exclude='./obj-*' -c . | tar -x -C "$tree"
log="$dir/dpkg-buildpackage.log"
echo "dpkg-buildpackage -us -uc ${binary_only[*]} ${profile[*]} in $tree (log: $log)" >&2
(cd "$tree" && dpkg-buildpackage -us -uc "${binary_only[@]}" "${profile[@]}") >"$log" 2>&1 ||
  { tail -n 60 "$log" >&2; echo "dpkg-buildpackage failed; its log: $log" >&2; exit 1; }
# What the tests skipped and why, where they ran.
awk '/^skipped tests, and why:/ { on = 1; print; next } on && /^  / { print; next } { on = 0 }' \
  "$log" >&2
ls "$dir"/findtext_"$version"*.deb
