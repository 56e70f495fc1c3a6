#!/usr/bin/env bash
# Runs a command as a client of weston, started on the X server of DISPLAY (xvfb-run's) with one
# 1000 x 700 output at the screen's top left corner: weston takes its pointer and keyboard from
# that server, so xdotool there moves the pointer of weston's clients.
set -euo pipefail
runtime=$(mktemp -d "${TMPDIR:-/tmp}/findtext-wayland.XXXXXX")
log="$runtime/weston.log"
export XDG_RUNTIME_DIR="$runtime"
weston --backend=x11-backend.so --width=1000 --height=700 --socket=findtext-test \
       --shell=desktop-shell.so --idle-time=0 >"$log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
  [[ -S "$runtime/findtext-test" ]] && break
  kill -0 "$weston" 2>/dev/null || { cat "$log" >&2; echo "weston did not start" >&2; exit 1; }
  sleep 0.1
done
sleep 1  # the shell's own client (panel, background) comes up
WAYLAND_DISPLAY=findtext-test QT_QPA_PLATFORM=wayland "$@"
