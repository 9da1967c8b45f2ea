#!/usr/bin/env bash
# The standalone app's CPU use with the editor open and nothing happening, in % of one core: once
# with no audio device and once running silence through JACK's dummy driver. Runs the app the way
# its tests do (tests/app/app_tests.sh, which reads TARVIX_APP, TARVIX_PROBE, TARVIX_ARTEFACTS and
# TARVIX_TEST_ROOT), on a virtual display. `make bench` runs it.
#
#   editor_idle_cpu.sh [SECONDS]
set -euo pipefail

export TARVIX_IDLE_SECONDS=${1:-20}
: "${TARVIX_ARTEFACTS:?}"
app_tests=$(dirname "$0")/../tests/app/app_tests.sh

for audio in 0 1; do
    TARVIX_IDLE_AUDIO=$audio bash "$app_tests" idle_cpu
done
printf 'editor idle CPU over %s s: %s %% of one core without audio, %s %% with the audio running\n' \
    "$TARVIX_IDLE_SECONDS" "$(cat "$TARVIX_ARTEFACTS/app-idle-cpu-audio0.txt")" \
    "$(cat "$TARVIX_ARTEFACTS/app-idle-cpu-audio1.txt")"
