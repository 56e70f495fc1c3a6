#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian shows no tag at all (pedantic and informational
# ones included), the desktop entry and the AppStream metadata validate without a remark, the file
# list and the fields are what they should be, the metadata names the project's web page exactly
# when there is one, a second build of the same tree in another folder gives the same bytes, and
# the package installs, starts and purges in a scratch root through dpkg --root. Needs no network.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" lintian desktop-file-utils appstream
bash "$root/scripts/package.sh" >/dev/null
deb=$(ls "$root"/build-package/findtext_*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"
id=org.example.findtext

scratch=$(mktemp -d "${TMPDIR:-/tmp}/findtext-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }
setting() { sed -n "s/^$1:STRING=//p" "$2/CMakeCache.txt"; }

# Every tag lintian knows, overridden ones included, fails, and so does lintian failing to run.
check_lintian() {
  local tags status=0
  tags=$(lintian -I -E --pedantic --show-overrides \
           --fail-on error,warning,info,pedantic,experimental,override "$1" 2>"$scratch/lintian.err") ||
    status=$?
  [[ -z "$tags" && $status -eq 0 ]] ||
    { echo "$tags" >&2; cat "$scratch/lintian.err" >&2; fail "lintian: tags on $(basename "$1")"; }
}

# AppStream's validators print a single line of success, or their remarks.
check_appstream() {
  local out
  out=$(appstreamcli "$@" 2>&1) || { echo "$out" >&2; fail "appstreamcli $1 failed"; }
  [[ $(echo "$out" | sed '/^$/d; s/^[^A-Za-z]* //') == "Validation was successful." ]] ||
    { echo "$out" >&2; fail "appstreamcli $1 has remarks"; }
}

# The web page, where one is set, is the control file's Homepage, the copyright's Source and the
# metadata's url, and serves the screenshot; where none is set, none of them is there.
check_home() {
  local deb=$1 home=$2 tree="$scratch/tree"
  rm -rf "$tree" && dpkg-deb -x "$deb" "$tree"
  local metainfo="$tree/usr/share/metainfo/$id.metainfo.xml"
  local found=("$(dpkg-deb -f "$deb" Homepage)"
               "$(sed -n 's/^Source: //p' "$tree/usr/share/doc/findtext/copyright")"
               "$(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' "$metainfo")"
               "$(sed -n 's|.*<image>\(.*\)/screenshots/findtext-window.png</image>.*|\1|p' "$metainfo")")
  for value in "${found[@]}"; do
    [[ "$value" == "$home" ]] || fail "web page '$home' but Homepage, Source, url, screenshot: ${found[*]}"
  done
  if [[ -z "$home" ]] && grep -q '<screenshot' "$metainfo"; then fail "a screenshot without a web page"; fi
  check_lintian "$deb"
  check_appstream validate --pedantic --no-net "$metainfo"
  echo "web page '${home:-none}': named exactly where it belongs, lintian and appstream silent"
}

check_lintian "$deb"
echo "lintian -I -E --pedantic: no tags"

# What the package holds, files only, against what a desktop and Debian expect of it.
expected="/usr/bin/findtext
/usr/share/applications/$id.desktop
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
/usr/share/metainfo/$id.metainfo.xml"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | LC_ALL=C sort)
if [[ "$files" != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$files") >&2 || true
  fail "the package does not hold the expected files (< expected, > found)"
fi
for field in 'Section: utils' 'Recommends: xdg-utils, fonts-wqy-microhei, qt6-wayland' \
             "Maintainer: $(setting FINDTEXT_MAINTAINER "$root/build-package")"; do
  dpkg-deb -f "$deb" | grep -qxF "$field" || fail "control lacks '$field'"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks Qt"
# Debian's descriptions are in English, which is ASCII here.
dpkg-deb -f "$deb" Description | LC_ALL=C grep -q '[^ -~]' && fail "the Description is not plain English"
grep -q "<project_license>MIT</project_license>" <(dpkg-deb --fsys-tarfile "$deb" |
  tar -xO "./usr/share/metainfo/$id.metainfo.xml") || fail "the metadata names no MIT licence"

# Two builds of one tree, the second from nothing in another folder with the same settings, are the
# same bytes.
home=$(setting FINDTEXT_HOMEPAGE "$root/build-package")
again="$scratch/build"
BUILD_DIR="$again" bash "$root/scripts/package.sh" \
  -DFINDTEXT_MAINTAINER="$(setting FINDTEXT_MAINTAINER "$root/build-package")" \
  -DFINDTEXT_HOMEPAGE="$home" >/dev/null
cmp "$deb" "$again"/findtext_*.deb ||
  fail "two builds of the package differ (where build-package/ was built from an older tree, its" \
       "generated files may be stale: remove it and try again)"
echo "built again in another folder: the same $(stat -c %s "$deb") bytes"

# The web page, as set and the other way round (set where it is not, and the reverse).
check_home "$deb" "$home"
other=$([[ -n "$home" ]] || echo https://example.org/findtext)
BUILD_DIR="$again" bash "$root/scripts/package.sh" -DFINDTEXT_HOMEPAGE="$other" >/dev/null
check_home "$(ls "$again"/findtext_*.deb)" "$other"

# Installed into an empty root: its dependencies are this machine's, so they are not asked for.
fsroot="$scratch/root"
mkdir -p "$fsroot/var/lib/dpkg/info" "$fsroot/var/lib/dpkg/updates"
touch "$fsroot/var/lib/dpkg/status"
dpkg=(dpkg --root="$fsroot" --force-not-root --force-depends)
"${dpkg[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; exit 1; }
installed=$("${dpkg[@]}" -L findtext | while read -r path; do
  [[ -d "$fsroot$path" ]] || echo "$path"; done | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] || fail "dpkg -L lists other files"
echo "installed into a scratch root: $(echo "$installed" | wc -l) files"

desktop="$fsroot/usr/share/applications/$id.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || true
[[ -z "$out" ]] || { echo "$out" >&2; fail "desktop-file-validate has remarks"; }
grep -qx 'Exec=findtext' "$desktop" || fail "the desktop entry does not start findtext"
echo "desktop-file-validate: no remarks"
# The metadata's id is the desktop entry's name, and it launches that entry; validate-tree also
# finds the entry's icon.
metainfo="$fsroot/usr/share/metainfo/$id.metainfo.xml"
grep -qx "  <id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -qx "  <launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"
check_appstream validate --pedantic --no-net "$metainfo"
check_appstream validate-tree --pedantic --no-net "$fsroot"
echo "appstreamcli validate and validate-tree --pedantic --no-net: no remarks"

# The installed, stripped program starts and keeps running until stopped.
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$fsroot/usr/bin/findtext" >"$scratch/start.log" 2>&1 || status=$?
if [[ $status -ne 124 ]]; then
  cat "$scratch/start.log" >&2
  fail "the installed program ended with status $status instead of running"
fi
echo "the installed program starts"

"${dpkg[@]}" --purge findtext >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; exit 1; }
left=$(cd "$fsroot" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
  -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[[ -z "$left" ]] || fail "purging left: $left"
echo "purged: nothing left behind"
