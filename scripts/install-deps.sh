#!/usr/bin/env bash
# Installs the Debian packages that building and running the program need, where any is missing;
# with --tests also those the tests need, plus any named as arguments. apt's output goes to a log
# shown only when it fails. Installing needs root: sudo is used where there is one.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libboost-regex-dev
  libhyperscan-dev
  liburing-dev  # reading many files at once
  qt6-base-dev qt6-qpa-plugins libgl-dev
  fonts-wqy-microhei
  xdg-utils file  # opening files without a desktop: xdg-open, and xdg-mime's type lookup
)
if [[ ${1:-} == --tests ]]; then
  shift
  packages+=(
    libgtest-dev
    libfuse3-dev fuse3  # the hostile-disk tests' file system
    xvfb xauth          # the opening test runs on a virtual X server
    dbus-daemon         # the file manager's test runs on a session bus of its own (dbus-run-session)
    weston qt6-wayland xdotool  # the Wayland test: weston on that server, its pointer moved by xdotool
    libc-l10n           # the system's messages in Chinese, which the skipped-files notice shows
  )
fi
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "missing: ${missing[*]}" >&2
    echo "installing them needs root, and there is no sudo here; as root (su -), run" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "then this command again." >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "installing: ${missing[*]}" >&2
# apt brings their dependencies too: on a fresh Debian 12 the start command's packages come to
# about 170, which take 3 to 4 minutes; the test command's and the package's take some minutes
# more. A line for each package apt fetches and for each it sets up shows how far it is; apt's
# whole output goes to a log, shown when it fails.
echo "apt fetches them and their dependencies, then sets them up: on a fresh system this takes" \
     "a few minutes (3 to 4 for the start command's)" >&2
log=$(mktemp "${TMPDIR:-/tmp}/findtext-apt.XXXXXX.log")
progress() { tee -a "$log" | sed -nu 's/^\(Get:[0-9]* [^ ]* [^ ]* [^ ]* \([^ ]*\).*\)$/  fetched \2/p
  s/^\([0-9]* upgraded, [0-9]* newly installed.*\)$/  \1/p; s/^Setting up \([^ ]*\).*/  set up \1/p' >&2; }
status=0
{ "${sudo[@]}" apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"; } 2>&1 | progress || status=$?
[[ $status -eq 0 ]] || {
  cat "$log" >&2
  echo "installing failed; apt's log: $log" >&2
  exit 1
}
rm -f "$log"
