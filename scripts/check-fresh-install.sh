#!/usr/bin/env bash
# Does on a fresh Debian 12 (a debootstrap minbase root, fetched from the mirror apt already uses)
# what a user does there. The package: apt install ./findtext_*.deb brings every dependency, the
# menu entry and icons are where desktops look, the menu entry's Exec line starts the program for a
# user who is not root, opening a file reaches xdg-open, and apt remove leaves nothing of it behind.
# With --commands, in a second fresh root, the README's start command: without a display it stops
# before installing anything, as a user without sudo it says what to run as root, as root it
# installs, builds and starts the program. With --test-command also the README's test command, as
# root (it takes half an hour or more).
#
# With --source-build instead, the source package is built as a distribution builds it: in a fresh
# root holding only build-essential and the Build-Depends debian/control declares (apt-get
# build-dep), by a user who is not root, with dpkg-buildpackage; the tests run unless
# DEB_BUILD_OPTIONS holds nocheck (then the <!nocheck> packages are not installed). Each
# --without PACKAGE then builds again in another fresh root with PACKAGE taken out of
# debian/control, and passes only when that build fails: the root holds nothing undeclared.
#
# Needs root (chroot) and the network; not part of the test command. ROOT_DIR keeps the fresh root
# for another try.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commands=false test_command=false source_build=false without=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --commands) commands=true ;;
    --test-command) commands=true test_command=true ;;
    --source-build) source_build=true ;;
    --without) without+=("${2:?--without needs a package}"); shift ;;
    *) echo "usage: check-fresh-install.sh [--commands] [--test-command]" >&2
       echo "       check-fresh-install.sh --source-build [--without PACKAGE]..." >&2; exit 2 ;;
  esac
  shift
done
[[ $(id -u) -eq 0 ]] || { echo "needs root (debootstrap and chroot)" >&2; exit 1; }
bash "$root/scripts/install-deps.sh" debootstrap
id=org.example.findtext
if ! $source_build; then
  # The package installed below is built here without its tests, which the test command runs.
  DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck} bash "$root/scripts/package.sh" >/dev/null
  deb=$(ls "$root"/build-package/findtext_*_amd64.deb)
fi

base=${ROOT_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/findtext-root.XXXXXX")}
mirror=$(sed -n 's|^URIs: *\(.*debian\)/*$|\1|p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
log="$base.log"
if [[ ! -x "$base/usr/bin/apt-get" ]]; then
  echo "debootstrap minbase bookworm from $mirror into $base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; exit 1; }
fi

# Each check works in a copy of the fresh root, with the machine's /proc, /sys and /dev.
target=""
mounts=()
unmount() { local m; for m in "${mounts[@]}"; do umount -R "$m"; done; mounts=(); }
trap unmount EXIT
fresh_copy() {
  unmount
  target="$base.$1"
  rm -rf --one-file-system "$target"
  cp -a "$base" "$target"
  mount -t proc proc "$target/proc"
  mounts+=("$target/proc")
  for fs in sys dev; do
    mount --rbind "/$fs" "$target/$fs"
    mount --make-rslave "$target/$fs"
    mounts+=("$target/$fs")
  done
  in_root useradd --create-home --shell /bin/bash tester
}
in_root() { chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
as_tester() { chroot --userspec=tester:tester "$target" env -i PATH=/usr/bin:/bin HOME=/home/tester "$@"; }

# The source package, built from the tree, in a fresh root with build-essential and what
# debian/control declares, less the packages named: it prints the build's last lines and
# returns dpkg-buildpackage's status.
build_in_root() {
  local name=$1; shift
  fresh_copy "$name"
  in_root apt-get update -qq >>"$log" 2>&1
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    build-essential >>"$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
  mkdir "$target/home/tester/src"
  cp "$source_dir"/findtext_* "$target/home/tester/src/"
  chroot "$target" chown -R tester:tester /home/tester/src
  as_tester sh -c "cd ~/src && dpkg-source -x findtext_$version.dsc" >>"$log" 2>&1
  local tree="$target/home/tester/src/findtext-$version" package
  for package in "$@"; do
    grep -q "^ *$package\( <!nocheck>\)\?,\$" "$tree/debian/control" ||
      { echo "debian/control declares no $package" >&2; exit 1; }
    sed -i "/^ *$package\( <!nocheck>\)\?,\$/d" "$tree/debian/control"
  done
  local profile=()
  [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]] && profile=(-P nocheck)
  in_root env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends \
    "${profile[@]}" "/home/tester/src/findtext-$version" >>"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; exit 1; }
  echo "  $(in_root dpkg-query -W -f='${Package}\n' | wc -l) packages in the root;" \
       "building as tester with DEB_BUILD_OPTIONS='${DEB_BUILD_OPTIONS:-}'"
  local status=0 started=$SECONDS
  as_tester env DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}" \
    sh -c "cd ~/src/findtext-$version && dpkg-buildpackage -us -uc ${profile:+--build-profiles=nocheck}" \
    >"$target.build.log" 2>&1 ||
    status=$?
  echo "  dpkg-buildpackage: exit status $status after $(( (SECONDS - started) / 60 )) min;" \
       "its last lines ($target.build.log):"
  tail -n 12 "$target.build.log" | sed 's/^/    /'
  return "$status"
}

if $source_build; then
  version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
  source_dir=$(mktemp -d "${TMPDIR:-/tmp}/findtext-source.XXXXXX")
  mkdir "$source_dir/findtext-$version"
  tar -C "$root" --exclude='./build*' --exclude=./.git --exclude='./obj-*' -c . |
    tar -x -C "$source_dir/findtext-$version"
  (cd "$source_dir" && dpkg-source -b "findtext-$version") >/dev/null
  echo "source package: $(cd "$source_dir" && ls findtext_*)"
  echo "build in a fresh root with build-essential and debian/control's Build-Depends:"
  build_in_root source-build || { echo "the build failed" >&2; exit 1; }
  ls "$target/home/tester/src"/findtext_*.deb | sed 's|.*/|  built: |'
  unmount
  rm -rf --one-file-system "$target"
  for package in "${without[@]}"; do
    echo "build again without $package in debian/control:"
    if build_in_root "without-$package" "$package"; then
      echo "the build passed without $package: debian/control declares it needlessly" >&2; exit 1
    fi
    echo "  failed without $package, as it should"
    unmount
    rm -rf --one-file-system "$target"
  done
  rm -rf "$source_dir"
  exit 0
fi

fresh_copy package
in_root apt-get update -qq >>"$log" 2>&1
before=$(in_root find / -xdev -path /proc -prune -o -print | LC_ALL=C sort)
cp "$deb" "$target/tmp/"
echo "apt install ./$(basename "$deb")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$(basename "$deb")" \
  >>"$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
in_root dpkg-query -W -f='${Status} ${Version}\n' findtext xdg-utils fonts-wqy-microhei qt6-wayland

for file in /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
            /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,96x96,128x128,256x256}/apps/findtext.png \
            /usr/share/icons/hicolor/scalable/apps/findtext.svg; do
  [[ -f "$target$file" ]] || { echo "missing: $file" >&2; exit 1; }
done
echo "menu entry, metainfo and icons in place"

# The menu entry's command starts the program for a user who is not root and it keeps running:
# every library and plugin it loads is there. Offscreen, since the root has no display.
exec_line=$(sed -n 's/^Exec=//p' "$target/usr/share/applications/$id.desktop")
echo "Exec=$exec_line"
status=0
as_tester env QT_QPA_PLATFORM=offscreen timeout 5 sh -c "$exec_line" >"$target.start" 2>&1 || status=$?
[[ $status -eq 124 ]] || { cat "$target.start" >&2; echo "exit status $status" >&2; exit 1; }
echo "the menu entry's command starts the program as a user who is not root"
# The xcb plugin's libraries are there too (it is what a desktop session uses), and so are the
# Wayland plugin's, which the package recommends.
for plugin in libqxcb.so libqwayland-generic.so; do
  in_root ldd "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/$plugin" | grep 'not found' &&
    { echo "the platform plugin $plugin lacks libraries" >&2; exit 1; }
done

# Opening without a desktop session: xdg-open finds the handler registered with xdg-mime.
as_tester sh -c '
  set -e
  export XDG_DATA_HOME=$HOME/data XDG_CONFIG_HOME=$HOME/config DISPLAY=:99
  mkdir -p $XDG_DATA_HOME/applications $XDG_CONFIG_HOME
  printf "#!/bin/sh\nprintf %%s \"\$1\" > $HOME/opened\n" > $HOME/log-opened
  chmod +x $HOME/log-opened
  printf "[Desktop Entry]\nType=Application\nName=log\nExec=$HOME/log-opened %%f\n" \
    > $XDG_DATA_HOME/applications/log-opened.desktop
  xdg-mime default log-opened.desktop text/plain
  echo needle > "$HOME/a b.txt"
  xdg-open "file://$HOME/a%20b.txt"
  test "$(cat $HOME/opened)" = "$HOME/a b.txt"'
echo "xdg-open reaches the handler registered with xdg-mime"

echo "apt remove findtext"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq findtext >>"$log" 2>&1
# With no configuration files, remove leaves dpkg nothing to purge: it forgets the package.
in_root dpkg -s findtext >/dev/null 2>&1 && { echo "dpkg still knows findtext after remove" >&2; exit 1; }
status=0
purge=$(in_root apt-get purge -y findtext 2>&1) || status=$?
echo "apt purge findtext after it: exit status $status, $(echo "$purge" | grep -m 1 '^E:' || true)"
in_root env DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -qq >>"$log" 2>&1
rm -f "$target/tmp/$(basename "$deb")" "$target.start"
after=$(in_root find / -xdev -path /proc -prune -o -print | LC_ALL=C sort)
# None of the package's files is left, nothing whose name holds findtext (its folders, its menu
# entry), and nothing that was there before is gone. Dependencies that other installed packages
# recommend (ca-certificates, perl, ...) stay, with their files, as apt keeps them for any package.
left=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$' |
  while read -r path; do [[ -e "$target$path" ]] && echo "$path"; done || true)
changed=$(diff <(echo "$before") <(echo "$after") | grep -E '^< |^> .*findtext' || true)
[[ -z "$left$changed" ]] || { echo "left behind or removed:" >&2; echo "$left$changed" >&2; exit 1; }
echo "removed: nothing of findtext left behind ($(diff <(echo "$before") <(echo "$after") |
  grep -c '^>' || true) paths of dependencies that apt keeps)"
unmount
rm -rf --one-file-system "$target"

$commands || exit 0
# The README's commands in a fresh root, on the checkout's committed tree.
fresh_copy commands
git -C "$root" archive --prefix=findtext/ HEAD | tar -x -C "$target/home/tester"
chroot "$target" chown -R tester:tester /home/tester/findtext
packages() { in_root dpkg-query -W -f='${Package}\n' | LC_ALL=C sort; }
installed=$(packages)

status=0
as_tester bash -c 'cd ~/findtext && bash scripts/run.sh' >"$target.out" 2>&1 || status=$?
[[ $status -eq 1 && "$(packages)" == "$installed" ]] && grep -q '^no display' "$target.out" ||
  { cat "$target.out" >&2; echo "without a display the start command went on" >&2; exit 1; }
echo "start command, no display: $(head -n 1 "$target.out")"

status=0
as_tester env QT_QPA_PLATFORM=offscreen bash -c 'cd ~/findtext && bash scripts/run.sh' \
  >"$target.out" 2>&1 || status=$?
[[ $status -eq 1 ]] && grep -q 'no sudo here' "$target.out" ||
  { cat "$target.out" >&2; echo "without sudo the start command did not say what to do" >&2; exit 1; }
echo "start command, not root and no sudo:"
sed 's/^/  /' "$target.out"

# As root: it installs what building and running need, builds the program and starts it, which
# then runs until it is ended here.
started=$(date +%s)
chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root QT_QPA_PLATFORM=offscreen \
  bash -c 'cd /home/tester/findtext && exec bash scripts/run.sh' >"$target.out" 2>&1 &
pid=$!
until [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == */build/ui/findtext ]]; do
  kill -0 "$pid" 2>/dev/null || { cat "$target.out" >&2; echo "the start command ended" >&2; exit 1; }
  sleep 1
done
sleep 5
kill -0 "$pid" 2>/dev/null || { cat "$target.out" >&2; echo "the program ended" >&2; exit 1; }
kill "$pid"
wait "$pid" || true
echo "start command as root: the program runs after $(( $(date +%s) - started )) s"
grep '^installing' "$target.out" | sed 's/^/  /'
echo "  build steps: $(sed -n 's|^\[[0-9]*/\([0-9]*\)\].*|\1|p' "$target.out" | tail -n 1)"
echo "  new packages: $(comm -13 <(echo "$installed") <(packages) | wc -l)"

$test_command || exit 0
started=$(date +%s)
status=0
in_root bash -c 'cd /home/tester/findtext && bash scripts/test.sh' >"$target.test.log" 2>&1 || status=$?
echo "test command as root: exit status $status after $(( ($(date +%s) - started) / 60 )) min" \
     "(load average now: $(cut -d' ' -f1-3 /proc/loadavg)); log: $target.test.log"
sed -n '/^==== skipped tests ====/,$p' "$target.test.log"
(cd "$target/home/tester/findtext" && du -sh build* && du -shc build* | tail -n 1)
exit "$status"
