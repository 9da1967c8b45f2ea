#!/usr/bin/env bash
# Tarvix.exe under Wine on the caller's virtual display (run_with_display.sh): a first start in a
# fresh Wine prefix shows the window with the editor at its default 520 x 372, writes the eleven
# start-up log lines into the Windows temporary folder, and on quitting through the window's close
# button writes its settings under %APPDATA%\Vosmara Audio\Tarvix and ends with status 0.
# Usage: app_under_wine.sh TARVIX.EXE WINEPREFIX ARTEFACTS-FOLDER
set -euo pipefail

exe=$1
export WINEPREFIX=$2
artefacts=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

for tool in xdotool import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup installs it)"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "skipped: no display (run through run_with_display.sh)"; exit 77; }

fail() { echo "FAIL: $*"; [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null; exit 1; }

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX" "$artefacts"
# Create the prefix first, so the app's own start is what is timed below.
"$root/scripts/wine-run" wineboot --init >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w || true

# The folders as Windows programs see them (%APPDATA%, %TEMP%), mapped back into the prefix.
windows_folder() {
    local folder
    folder=$("$root/scripts/wine-run" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r' | tail -n 1 | sed 's/[[:space:]]*$//')
    echo "$folder" >&2
    [[ "$folder" =~ ^[Cc]:\\ ]] || fail "%$1% is '$folder', not on drive C:"
    echo "$WINEPREFIX/drive_c/${folder:3}" | tr '\\' /
}
appdata=$(windows_folder APPDATA)
temp=$(windows_folder TEMP)
[ -n "$appdata" ] && [ -n "$temp" ] || exit 1
settings="$appdata/Vosmara Audio/Tarvix/Tarvix.settings"
startup_log="$temp/Pondrel-standalone-startup.log"

wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

started=$(date +%s.%N)
"$root/scripts/wine-run" "$exe" >"$WINEPREFIX/app.out" 2>&1 &
app_pid=$!

window_id() { xdotool search --onlyvisible --name '^Tarvix$' 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_id)" ]; }
wait_for 180 has_window || fail "no Tarvix window within 180 s"
shown=$(date +%s.%N)
echo "window after $(python3 -c "print(round($shown - $started, 1))") s"
# Let the editor's first frames be painted.
sleep 3
wid=$(window_id)
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
import -window root "$artefacts/windows-app-screen.png"
import -window "$wid" "$artefacts/windows-app-window.png"

# The window is JUCE's: its own title bar (26 pixels), on a first start the notification bar
# (30 pixels: the input starts muted against feedback), the editor, and a border of b pixels on
# each side (1, or 4 when the window is resizable). So the editor is W - 2b wide and
# H - 26 - 30 - 2b high.
border=$(((WIDTH - 520) / 2))
editor_width=$((WIDTH - 2 * border))
editor_height=$((HEIGHT - 26 - 30 - 2 * border))
echo "editor ${editor_width}x$editor_height (border $border)"
case $border in 0 | 1 | 4) ;; *) fail "window width $WIDTH is not the editor's 520 plus a border" ;; esac
[ "$editor_height" -eq 372 ] || fail "editor height is $editor_height, expected 372 (window ${WIDTH}x$HEIGHT)"

log_lines() { [ -f "$startup_log" ] && wc -l <"$startup_log" || echo 0; }
has_eleven_lines() { [ "$(log_lines)" -ge 11 ]; }
wait_for 20 has_eleven_lines || true
[ -f "$startup_log" ] || fail "no start-up log at $startup_log"
[ "$(log_lines)" -eq 11 ] || fail "start-up log has $(log_lines) lines, expected 11"
while IFS= read -r line; do
    [[ "$line" =~ ^[0-9]{1,2}\ [A-Z][a-z]{2}\ [0-9]{4}\ [0-9]{1,2}:[0-9]{2}:[0-9]{2}[ap]m\ \|\ StandaloneFilterWindow:\ .+$ ]] ||
        fail "log line '$line' has not the form '<day> <Mon> <year> <h:mm:ss><am|pm> | StandaloneFilterWindow: ...'"
done <"$startup_log"
grep -q $'\r' "$startup_log" && fail "log lines end in carriage returns"
echo "start-up log: $(log_lines) lines in ${startup_log#$WINEPREFIX/}"
head -n 1 "$startup_log"

# Quit through the close button, the rightmost one of JUCE's title bar.
xdotool mousemove --sync $((X + WIDTH - 12)) $((Y + 12)) click 1
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 60 app_gone || fail "the app did not quit"
wait "$app_pid" && code=0 || code=$?
app_pid=
[ "$code" -eq 0 ] || fail "the app exited with status $code"
echo "quit with status 0"

[ -f "$settings" ] || fail "no settings at $settings"
echo "settings: ${settings#$WINEPREFIX/}"
for key in filterState audioSetup shouldMuteInput windowX windowY; do
    grep -q "name=\"$key\"" "$settings" || fail "settings lack $key"
done
grep -o 'name="window[XY]" val="[^"]*"' "$settings"
grep -q "name=\"windowX\" val=\"$X\"" "$settings" || fail "windowX is not the window's x ($X)"
grep -q "name=\"windowY\" val=\"$Y\"" "$settings" || fail "windowY is not the window's y ($Y)"
echo "windows_app: all checks passed"
