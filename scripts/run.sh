#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
  echo "no display: run it inside a desktop session, or headless as: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
# The same build folder as the test command's, so neither builds the program twice.
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target findtext
exec "$root/build/ui/findtext" "$@"
