#!/usr/bin/env bash
# Builds the source package and the binary package from debian/ with dpkg-buildpackage, as a
# distribution builds them, and checks them: lintian shows no tag at all on the .dsc, the .changes
# and the .deb (pedantic, informational and experimental ones included, nothing overridden), the
# desktop entry and the AppStream metadata validate without a remark, the file list and the fields
# are what they should be, the version and dates agree with debian/changelog, the web page is
# named exactly where debian/control names one, a second build of the same tree in another folder
# gives the same bytes, and the package installs, starts, passes its autopkgtest (debian/tests)
# and purges in a scratch root through dpkg --root. Needs no network.
#
# The builds skip the tests (DEB_BUILD_OPTIONS=nocheck): the test command's first stages have run
# the same suite on the same tree. DEB_BUILD_OPTIONS set, even empty, is used instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck}
bash "$root/scripts/install-deps.sh" lintian desktop-file-utils appstream xclip
out="$root/build-package"
bash "$root/scripts/package.sh" --source >/dev/null
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
deb="$out/findtext_${version}_amd64.deb"
echo "package: $deb ($(stat -c %s "$deb") bytes), DEB_BUILD_OPTIONS=$DEB_BUILD_OPTIONS"
id=org.example.findtext

scratch=$(mktemp -d "${TMPDIR:-/tmp}/findtext-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }
field() { sed -n "s/^$1: *//p" "$2"; }

# Every tag lintian knows, overridden ones included, fails, and so does lintian failing to run.
check_lintian() {
  local tags status=0
  tags=$(lintian -I -E --pedantic --show-overrides \
           --fail-on error,warning,info,pedantic,experimental,override "$1" 2>"$scratch/lintian.err") ||
    status=$?
  [[ -z "$tags" && $status -eq 0 ]] ||
    { echo "$tags" >&2; grep -v 'running with root privileges' "$scratch/lintian.err" >&2
      fail "lintian: tags on $(basename "$1")"; }
  echo "lintian -I -E --pedantic $(basename "$1"): no tags"
}

# AppStream's validators print a single line of success, or their remarks.
check_appstream() {
  local output
  output=$(appstreamcli "$@" 2>&1) || { echo "$output" >&2; fail "appstreamcli $1 failed"; }
  [[ $(echo "$output" | sed '/^$/d; s/^[^A-Za-z]* //') == "Validation was successful." ]] ||
    { echo "$output" >&2; fail "appstreamcli $1 has remarks"; }
}

for file in "$out/findtext_$version.dsc" "$out/findtext_${version}_amd64.changes" "$deb"; do
  check_lintian "$file"
done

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
for line in 'Section: utils' 'Recommends: xdg-utils, fonts-wqy-microhei, qt6-wayland' \
            "Maintainer: $(field Maintainer "$root/debian/control")" "Version: $version"; do
  dpkg-deb -f "$deb" | grep -qxF "$line" || fail "control lacks '$line'"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks Qt"
# Debian's descriptions are in English, which is ASCII here.
dpkg-deb -f "$deb" Description | LC_ALL=C grep -q '[^ -~]' && fail "the Description is not plain English"
tree="$scratch/tree"
dpkg-deb -x "$deb" "$tree"
metainfo="$tree/usr/share/metainfo/$id.metainfo.xml"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metadata names no MIT licence"
# The copyright file is debian/copyright, whose licence text is LICENSE's.
cmp -s "$tree/usr/share/doc/findtext/copyright" "$root/debian/copyright" ||
  fail "the package's copyright file is not debian/copyright"
diff <(sed -n '/^Permission/,$p' "$root/LICENSE") \
     <(sed -n '/^License: MIT$/,$p' "$root/debian/copyright" | sed -n '/^ Permission/,$p' |
       sed 's/^ //; s/^\.$//') >&2 || fail "debian/copyright's licence text is not LICENSE's"
# The version and date are debian/changelog's latest entry's, in the package, the metadata and the
# manual page.
date=$(date -u -d "@$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)" +%F)
grep -q "<release version=\"$version\" date=\"$date\"/>" "$metainfo" ||
  fail "the metadata's release is not debian/changelog's $version of $date"
zcat "$tree/usr/share/man/man1/findtext.1.gz" | head -n 1 |
  grep -q "\"$(date -u -d "$date" '+%B %Y')\" \"findtext $version\"" ||
  fail "the manual page's version or date is not debian/changelog's"
echo "files, fields, copyright, version $version and date $date: as expected"

# The web page: debian/control's Homepage, where there is one, is the copyright's Source, the
# metadata's url, and serves the screenshot; where there is none, none of them is there.
check_home() {
  local control=$1 copyright=$2 metainfo=$3 home=$4
  local found=("$control" "$(field Source "$copyright")"
               "$(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' "$metainfo")"
               "$(sed -n 's|.*<image>\(.*\)/screenshots/findtext-window.png</image>.*|\1|p' "$metainfo")")
  for value in "${found[@]}"; do
    [[ "$value" == "$home" ]] ||
      fail "web page '$home' but Homepage, Source, url, screenshot: ${found[*]}"
  done
  if [[ -z "$home" ]] && grep -q '<screenshot' "$metainfo"; then fail "a screenshot without a web page"; fi
  check_appstream validate --pedantic --no-net "$metainfo"
  echo "web page '${home:-none}': named exactly where it belongs, appstream silent"
}
home=$(field Homepage "$root/debian/control")
check_home "$(dpkg-deb -f "$deb" Homepage)" "$tree/usr/share/doc/findtext/copyright" "$metainfo" "$home"
# The other way round, in a copy of the tree: debian/rules hands the web page to CMake, whose
# configuring writes the metadata, so configuring is enough to see it.
other=$([[ -n "$home" ]] || echo https://example.org/findtext)
copy="$scratch/other"
mkdir "$copy"
tar -C "$root" --exclude='./build*' --exclude=./.git --exclude='./obj-*' -c . | tar -x -C "$copy"
sed -i '/^Homepage:/d' "$copy/debian/control"
sed -i '/^Source:/d' "$copy/debian/copyright"
if [[ -n "$other" ]]; then
  sed -i "s|^Standards-Version:.*|&\nHomepage: $other|" "$copy/debian/control"
  sed -i "s|^Upstream-Name:.*|&\nSource: $other|" "$copy/debian/copyright"
fi
(cd "$copy" && debian/rules override_dh_auto_configure) >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; fail "debian/rules could not configure with web page '$other'"; }
check_home "$(field Homepage "$copy/debian/control")" "$copy/debian/copyright" \
  "$(ls "$copy"/obj-*/ui/$id.metainfo.xml)" "$other"

# Two builds of one tree, the second from nothing in another folder, are the same bytes: the
# source package and every binary one.
BUILD_DIR="$scratch/again" bash "$root/scripts/package.sh" --source >/dev/null
for file in "findtext_$version.dsc" "findtext_$version.tar.xz" "findtext_${version}_amd64.deb" \
            "findtext-dbgsym_${version}_amd64.deb"; do
  cmp "$out/$file" "$scratch/again/$file" || fail "two builds of $file differ"
done
echo "built again in another folder: the same .dsc, .tar.xz, .deb and -dbgsym .deb"
rm -rf "$scratch/again" "$copy"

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
output=$(desktop-file-validate "$desktop" 2>&1) || true
[[ -z "$output" ]] || { echo "$output" >&2; fail "desktop-file-validate has remarks"; }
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
# The autopkgtest, on the installed program: on Xvfb it takes a dragged folder and finds a file.
(cd "$root" && AUTOPKGTEST_TMP="$scratch/autopkgtest" FINDTEXT="$fsroot/usr/bin/findtext" \
  sh debian/tests/finds-a-file) >"$scratch/autopkgtest.log" 2>&1 ||
  { cat "$scratch/autopkgtest.log" >&2; fail "debian/tests/finds-a-file failed"; }
echo "debian/tests/finds-a-file: $(tail -n 1 "$scratch/autopkgtest.log")"

"${dpkg[@]}" --purge findtext >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; exit 1; }
left=$(cd "$fsroot" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
  -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[[ -z "$left" ]] || fail "purging left: $left"
echo "purged: nothing left behind"
