#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, where any is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libboost-regex-dev
  libhyperscan-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev
  fonts-wqy-microhei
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
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
