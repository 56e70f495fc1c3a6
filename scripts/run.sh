#!/usr/bin/env bash
# Builds the program alone (no tests) and starts it, after installing what building and running it
# need. Without a display it stops before installing or building anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
  echo "no display: run it inside a desktop session, or headless as: xvfb-run -a bash scripts/run.sh" >&2
  echo "(xvfb-run is in the packages xvfb and xauth)" >&2
  exit 1
fi
bash "$root/scripts/install-deps.sh"
# The same build folder as the test command's, so neither builds the program twice; the tests stay
# in it once the test command has turned them on, and are not configured here otherwise, since
# their packages may not be installed.
tests=$(sed -n 's/^FINDTEXT_TESTS:BOOL=//p' "$root/build/CMakeCache.txt" 2>/dev/null || true)
cmake -S "$root" -B "$root/build" -G Ninja -DFINDTEXT_TESTS="${tests:-OFF}" >/dev/null
cmake --build "$root/build" --target findtext
exec "$root/build/ui/findtext" "$@"
