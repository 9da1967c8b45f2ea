#!/usr/bin/env bash
# tarvix-cli.exe under Wine against the Linux tarvix-cli on the same inputs: renders of a test
# tone (shifter and Pitchshifters mode, 32-bit float output) must match within float rounding,
# and the key detection and tempo answers must be the same.
# Usage: cli_under_wine.sh TARVIX-CLI.EXE WINEPREFIX   (TARVIX_LINUX_BUILD names the Linux build)
set -euo pipefail

exe=$1
export WINEPREFIX=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

linux_cli=${TARVIX_LINUX_BUILD:-}/cli/tarvix-cli
if [ -z "${TARVIX_LINUX_BUILD:-}" ] || [ ! -x "$linux_cli" ]; then
    echo "skipped: no Linux tarvix-cli to compare with (TARVIX_LINUX_BUILD='${TARVIX_LINUX_BUILD:-}')"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows_cli() { "$root/scripts/wine-run" "$exe" "$@"; }
# Wine shows the file system as drive Z:.
win_path() { echo "Z:$1"; }

python3 "$here/wav_tool.py" tone "$work/tone.wav" 440 4
python3 "$here/wav_tool.py" clicks "$work/clicks.wav" 120 12

status=0
fail() { echo "FAIL: $*"; status=1; }

# The shifter's output must match sample for sample within float rounding (largest difference on
# a tone of peak 0.5). The pitch shifter runs on the FFT, whose backends differ in rounding (FFTW on
# Linux, the portable one on Windows), and carries each frame's phases into the next, so their
# rounding adds up: there the difference's RMS is held 60 dB below the output's.
compare_render() {
    local name=$1 check=$2 limit=$3
    shift 3
    "$linux_cli" render "$work/tone.wav" "$work/$name-linux.wav" --bits 32f "$@"
    windows_cli render "$(win_path "$work/tone.wav")" "$(win_path "$work/$name-windows.wav")" --bits 32f "$@"
    local result diff
    result=$(python3 "$here/wav_tool.py" compare "$work/$name-linux.wav" "$work/$name-windows.wav")
    echo "render $name ($*): $result"
    diff=${result##*$check=}
    diff=${diff%% *}
    python3 -c "import sys; sys.exit(0 if float('$diff') <= $limit else 1)" ||
        fail "render $name: $check $diff (limit $limit)"
}

compare_render shift maxdiff 1e-4 --shift 100 --tail
compare_render pitch rmsdiffdb -60 --pitch-mode --system-key A3 --target C4 --tail

compare_answer() {
    local name=$1 file=$2
    shift 2
    local linux windows
    linux=$("$linux_cli" "$name" "$work/$file" "$@" --json)
    windows=$(windows_cli "$name" "$(win_path "$work/$file")" "$@" --json | tr -d '\r')
    echo "$name Linux:   $linux"
    echo "$name Windows: $windows"
    [ -n "$linux" ] && python3 "$here/wav_tool.py" same-json "$linux" "$windows" || fail "$name answers differ"
}

compare_answer detect tone.wav --material single
compare_answer tempo clicks.wav

exit $status
