#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, where any is missing,
# plus those named as arguments. apt's output goes to a log shown only when it fails.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libboost-regex-dev
  libhyperscan-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev
  libfuse3-dev fuse3
  fonts-wqy-microhei
  xdg-utils file  # opening files without a desktop: xdg-open, and xdg-mime's type lookup
  xvfb xauth      # the opening test runs on a virtual X server
  weston qt6-wayland xdotool  # the Wayland test: weston on that server, its pointer moved by xdotool
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "installing: ${missing[*]}" >&2
log=$(mktemp "${TMPDIR:-/tmp}/findtext-apt.XXXXXX.log")
if ! { "${sudo[@]}" apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
         "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "installing failed; apt's log: $log" >&2
  exit 1
fi
rm -f "$log"
