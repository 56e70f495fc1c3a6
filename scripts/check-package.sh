#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian (errors and warnings fail), the desktop entry,
# the AppStream metadata against the installed tree, the file list, and an install, a start and a
# purge in a scratch root through dpkg --root. Needs no network.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" lintian desktop-file-utils appstream
bash "$root/scripts/package.sh" >/dev/null
deb=$(ls "$root"/build-package/findtext_*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/findtext-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

lintian --fail-on error,warning "$deb"
echo "lintian: no errors or warnings"

# What the package holds, files only, against what a desktop and Debian expect of it.
expected="/usr/bin/findtext
/usr/share/applications/findtext.desktop
/usr/share/doc/findtext/changelog.gz
/usr/share/doc/findtext/copyright
/usr/share/icons/hicolor/128x128/apps/findtext.png
/usr/share/icons/hicolor/16x16/apps/findtext.png
/usr/share/icons/hicolor/24x24/apps/findtext.png
/usr/share/icons/hicolor/256x256/apps/findtext.png
/usr/share/icons/hicolor/32x32/apps/findtext.png
/usr/share/icons/hicolor/48x48/apps/findtext.png
/usr/share/icons/hicolor/64x64/apps/findtext.png
/usr/share/icons/hicolor/96x96/apps/findtext.png
/usr/share/icons/hicolor/scalable/apps/findtext.svg
/usr/share/man/man1/findtext.1.gz
/usr/share/metainfo/findtext.metainfo.xml"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | LC_ALL=C sort)
if [[ "$files" != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$files") >&2 || true
  echo "the package does not hold the expected files (< expected, > found)" >&2
  exit 1
fi
for field in 'Section: utils' 'Recommends: xdg-utils, fonts-wqy-microhei'; do
  dpkg-deb -f "$deb" | grep -qxF "$field" || { echo "control lacks '$field'" >&2; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "Depends lacks Qt" >&2; exit 1; }

# Installed into an empty root: its dependencies are this machine's, so they are not asked for.
fsroot="$scratch/root"
mkdir -p "$fsroot/var/lib/dpkg/info" "$fsroot/var/lib/dpkg/updates"
touch "$fsroot/var/lib/dpkg/status"
dpkg=(dpkg --root="$fsroot" --force-not-root --force-depends)
"${dpkg[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; exit 1; }
installed=$("${dpkg[@]}" -L findtext | while read -r path; do
  [[ -d "$fsroot$path" ]] || echo "$path"; done | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] || { echo "dpkg -L lists other files" >&2; exit 1; }
echo "installed into a scratch root: $(echo "$installed" | wc -l) files"

desktop-file-validate "$fsroot/usr/share/applications/findtext.desktop"
grep -qx 'Exec=findtext' "$fsroot/usr/share/applications/findtext.desktop"
echo "desktop-file-validate: passed"
# The program has no domain of its own for a reverse-DNS id yet.
appstreamcli validate-tree --no-net --override=cid-desktopapp-is-not-rdns=info "$fsroot"

# The installed, stripped program starts and keeps running until stopped.
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$fsroot/usr/bin/findtext" >"$scratch/start.log" 2>&1 || status=$?
if [[ $status -ne 124 ]]; then
  cat "$scratch/start.log" >&2
  echo "the installed program ended with status $status instead of running" >&2
  exit 1
fi
echo "the installed program starts"

"${dpkg[@]}" --purge findtext >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; exit 1; }
left=$(cd "$fsroot" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
  -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[[ -z "$left" ]] || { echo "purging left: $left" >&2; exit 1; }
echo "purged: nothing left behind"
