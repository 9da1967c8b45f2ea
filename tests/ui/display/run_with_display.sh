#!/usr/bin/env bash
# Runs a command on its own virtual X display with a window manager, for UI tests that need real
# windows (popup menus, keyboard focus). Usage: run_with_display.sh COMMAND [ARGS...]
set -euo pipefail

scratch=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# -displayfd picks a free display number, so parallel tests never collide.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.out" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; cat "$scratch/xvfb.out" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$scratch/display")

# Without a window manager JUCE's top-level windows abort with an X error outside a JUCE app.
openbox --sm-disable >"$scratch/openbox.out" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.05
done

"$@"
