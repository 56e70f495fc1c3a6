#!/usr/bin/env bash
# Installs the package as a user would on a fresh Debian 12 (a debootstrap minbase root, fetched
# from the mirror apt already uses) and removes it again: apt install ./findtext_*.deb brings every
# dependency, the menu entry and icons are where desktops look, the menu entry's Exec line starts
# the program, opening a file reaches xdg-open, and apt remove leaves nothing of it behind.
# Needs root (chroot) and the network; not part of the test command. ROOT_DIR keeps the root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "needs root (debootstrap and chroot)" >&2; exit 1; }
bash "$root/scripts/install-deps.sh" debootstrap
bash "$root/scripts/package.sh" >/dev/null
deb=$(ls "$root"/build-package/findtext_*.deb)

target=${ROOT_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/findtext-root.XXXXXX")}
mirror=$(sed -n 's|^URIs: *\(.*debian\)/*$|\1|p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
log="$target.log"
if [[ ! -x "$target/usr/bin/apt-get" ]]; then
  echo "debootstrap minbase bookworm from $mirror into $target"
  debootstrap --variant=minbase bookworm "$target" "$mirror" >"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; exit 1; }
fi
mount -t proc proc "$target/proc"
trap 'umount "$target/proc"' EXIT
in_root() { chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

before=$(in_root find / -xdev -path /proc -prune -o -print | LC_ALL=C sort)
cp "$deb" "$target/tmp/"
in_root apt-get update -qq >>"$log" 2>&1
echo "apt install ./$(basename "$deb")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$(basename "$deb")" \
  >>"$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
in_root dpkg-query -W -f='${Status} ${Version}\n' findtext xdg-utils fonts-wqy-microhei

for file in /usr/share/applications/findtext.desktop /usr/share/metainfo/findtext.metainfo.xml \
            /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,96x96,128x128,256x256}/apps/findtext.png \
            /usr/share/icons/hicolor/scalable/apps/findtext.svg; do
  [[ -f "$target$file" ]] || { echo "missing: $file" >&2; exit 1; }
done
echo "menu entry, metainfo and icons in place"

# The menu entry's command starts the program and it keeps running: every library and plugin it
# loads is there. Offscreen, since the root has no display.
exec_line=$(sed -n 's/^Exec=//p' "$target/usr/share/applications/findtext.desktop")
echo "Exec=$exec_line"
status=0
in_root env QT_QPA_PLATFORM=offscreen timeout 5 sh -c "$exec_line" >"$target.start" 2>&1 || status=$?
[[ $status -eq 124 ]] || { cat "$target.start" >&2; echo "exit status $status" >&2; exit 1; }
echo "the menu entry's command starts the program"
# The xcb plugin's libraries are there too (it is what a desktop session uses).
in_root ldd /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so | grep 'not found' &&
  { echo "the xcb platform plugin lacks libraries" >&2; exit 1; }

# Opening without a desktop session: xdg-open finds the handler registered with xdg-mime.
in_root sh -c '
  set -e
  export HOME=/tmp/home XDG_DATA_HOME=/tmp/home/data XDG_CONFIG_HOME=/tmp/home/config DISPLAY=:99
  mkdir -p $XDG_DATA_HOME/applications $XDG_CONFIG_HOME
  printf "#!/bin/sh\nprintf %%s \"\$1\" > /tmp/opened\n" > /tmp/log-opened
  chmod +x /tmp/log-opened
  printf "[Desktop Entry]\nType=Application\nName=log\nExec=/tmp/log-opened %%f\n" \
    > $XDG_DATA_HOME/applications/log-opened.desktop
  xdg-mime default log-opened.desktop text/plain
  echo needle > "/tmp/a b.txt"
  xdg-open "file:///tmp/a%20b.txt"
  test "$(cat /tmp/opened)" = "/tmp/a b.txt"'
echo "xdg-open reaches the handler registered with xdg-mime"
rm -rf "$target/tmp/home" "$target/tmp/log-opened" "$target/tmp/opened" "$target/tmp/a b.txt"

echo "apt remove findtext"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq findtext >>"$log" 2>&1
[[ -z $(in_root dpkg -L findtext 2>/dev/null | while read -r path; do
  [[ -e "$target$path" && ! -d "$target$path" ]] && echo "$path"; done) ]] ||
  { echo "apt remove left files of the package" >&2; exit 1; }
# apt no longer knows a removed local package; dpkg purges what might be left of it.
in_root dpkg --purge findtext >>"$log" 2>&1
in_root env DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -qq >>"$log" 2>&1
rm -f "$target/tmp/$(basename "$deb")"
after=$(in_root find / -xdev -path /proc -prune -o -print | LC_ALL=C sort)
in_root dpkg -s findtext >/dev/null 2>&1 && { echo "dpkg still knows findtext" >&2; exit 1; }
# Dependencies that other installed packages recommend (ca-certificates, perl, ...) stay, as apt
# keeps them; what must be gone is everything of the program's own and in the places it installs to.
changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' |
  grep -E 'findtext|/usr/share/(applications|metainfo|man/man1|icons/hicolor/[^/]+/apps)/' || true)
[[ -z "$changed" ]] || { echo "left behind or removed:" >&2; echo "$changed" >&2; exit 1; }
echo "removed: nothing of findtext left behind ($(diff <(echo "$before") <(echo "$after") |
  grep -c '^>' || true) paths of dependencies that apt keeps)"
