#!/usr/bin/env bash
# Runs a command on its own virtual X display with a window manager, for UI tests that need real
# windows (popup menus, keyboard focus).
#
#   run_with_display.sh [--needs TOOL]... COMMAND [ARGS...]
#
# Exits 77 (CTest's skip code for these tests) when a tool is missing: Xvfb, openbox and xprop
# always, and each TOOL named with --needs. A GoogleTest run that passes but skipped some of its
# tests exits 77 too, so the summary shows the skip; a run that fails stays a failure whatever it
# skipped (a skip pattern on the output would hide that), and so does a run whose filter matched
# no test.
set -euo pipefail

needs=(Xvfb openbox xprop)
while [ $# -gt 0 ] && [ "$1" = --needs ]; do
    needs+=("$2")
    shift 2
done
for tool in "${needs[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (scripts/setup installs it)"; exit 77; }
done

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
# openbox announces itself before it publishes the work area, and JUCE takes a display without
# one for an empty one: wait for both.
openbox --sm-disable >"$scratch/openbox.out" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null >"$scratch/root" || true
    grep -q 'window id' "$scratch/root" && grep -q '^_NET_WORKAREA(CARDINAL)' "$scratch/root" && break
    sleep 0.05
done

status=0
"$@" 2>&1 | tee "$scratch/output" || status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^\[==========\] 0 tests from' "$scratch/output"; then
    echo "FAIL: no test ran"
    exit 1
fi
if grep -q '\[  SKIPPED \]' "$scratch/output"; then
    echo "SKIP: some tests above were skipped"
    exit 77
fi
