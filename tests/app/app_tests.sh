#!/usr/bin/env bash
# Runs one scenario of the standalone app as a user would: a virtual X display with a window
# manager, its own HOME and temporary folder (so no real settings are touched), a JACK server on
# the dummy driver as the machine's audio, and xdotool for the mouse and keyboard.
#
#   app_tests.sh SCENARIO
#
# Needs TARVIX_APP (the standalone binary), TARVIX_PROBE (tarvix_app_probe), TARVIX_ARTEFACTS
# (where screenshots go) and TARVIX_TEST_ROOT (scratch space); CTest sets them. Exits 77 (skipped)
# when a tool it drives the app with is missing.
set -euo pipefail

scenario=${1:?scenario name}
: "${TARVIX_APP:?}" "${TARVIX_ARTEFACTS:?}" "${TARVIX_TEST_ROOT:?}"

skip() {
    echo "[$scenario] SKIP: $*"
    exit 77
}
for tool in Xvfb openbox xprop xdotool xwininfo import convert jackd jack_lsp python3; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup installs it)"
done
[ -n "${TARVIX_PROBE:-}" ] || skip "tarvix_app_probe was not built (scripts/setup installs the JACK and X damage headers it needs)"

run_dir=$TARVIX_TEST_ROOT/$scenario
rm -rf "$run_dir"
mkdir -p "$run_dir/home" "$run_dir/tmp" "$TARVIX_ARTEFACTS"
export HOME=$run_dir/home
export TMPDIR=$run_dir/tmp
unset XDG_CONFIG_HOME XDG_RUNTIME_DIR
# A server name of our own: other tests (and other programs) may run JACK at the same time.
export JACK_DEFAULT_SERVER=tarvix-app-$scenario-$$
export JACK_NO_AUDIO_RESERVATION=1

# Where the app keeps its settings: the maker's folder under the XDG configuration home.
settings="$HOME/.config/Vosmara Audio/Tarvix/Tarvix.settings"
# Where releases up to 1.0.3 kept them.
old_settings=$HOME/.config/Tarvix.settings
startup_log=$TMPDIR/Pondrel-standalone-startup.log
app_pid=
jackd_pid=
xvfb_pid=
wm_pid=
window=

log() { echo "[$scenario] $*"; }
fail() {
    echo "[$scenario] FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null; then
        import -window root "$TARVIX_ARTEFACTS/app-$scenario-failure.png" 2>/dev/null || true
    fi
    [ -f "$run_dir/app.out" ] && { echo "--- app output:" >&2; tail -n 30 "$run_dir/app.out" >&2; }
    exit 1
}

stop_pid() {
    local pid=$1 sig=${2:-TERM}
    [ -n "$pid" ] || return 0
    kill -s "$sig" "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -s KILL "$pid" 2>/dev/null || true
}

cleanup() {
    stop_pid "$app_pid" KILL
    stop_pid "$jackd_pid"
    stop_pid "$wm_pid"
    stop_pid "$xvfb_pid"
}
trap cleanup EXIT

# Polls a command until it succeeds or the timeout (seconds) runs out.
wait_for() {
    local timeout=$1
    shift
    local end=$((SECONDS + timeout))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

#==================================================================================================
wm_ready() {
    local root
    root=$(xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null) || return 1
    grep -q 'window id' <<<"$root" && grep -q '^_NET_WORKAREA(CARDINAL)' <<<"$root"
}

start_display() {
    # -displayfd picks a free display number, so parallel tests never collide.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run_dir/display" >"$run_dir/xvfb.out" 2>&1 &
    xvfb_pid=$!
    # The bounds on these waits only catch a hang: on a starved machine starting Xvfb has taken 20 s.
    wait_for 60 test -s "$run_dir/display" || fail "Xvfb did not start"
    export DISPLAY=:$(head -n 1 "$run_dir/display")
    openbox --sm-disable >"$run_dir/openbox.out" 2>&1 &
    wm_pid=$!
    # openbox announces itself before it publishes the work area, and JUCE takes a display without
    # one for an empty one: an app started in between is placed at 0,0 and shrunk to its minimum.
    wait_for 60 wm_ready || fail "openbox did not start"
    log "display $DISPLAY"
}

start_jack() {
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 -C 2 -P 2 >"$run_dir/jackd.out" 2>&1 &
    jackd_pid=$!
    wait_for 60 jack_lsp >/dev/null 2>&1 || { cat "$run_dir/jackd.out" >&2; fail "jackd did not start"; }
}

# JUCE's file chooser asks `which` for zenity and kdialog and, when one is there, uses it instead of
# its own dialog, which is the one these scenarios drive: the app gets a `which` that finds neither.
own_file_dialogs() {
    mkdir -p "$run_dir/bin"
    printf '#!/bin/sh\ncase "$1" in zenity | kdialog) exit 1 ;; esac\nexec %s "$@"\n' "$(command -v which)" \
        >"$run_dir/bin/which"
    chmod +x "$run_dir/bin/which"
    app_path=$run_dir/bin:$PATH
}
app_path=$PATH

start_app() {
    PATH=$app_path "$TARVIX_APP" >>"$run_dir/app.out" 2>&1 &
    app_pid=$!
}

# Starts the app for a scenario that needs its audio running over JACK. On a loaded machine
# JUCE's first look at a server that has only just started can fail ("Cannot open ... client"),
# and the app then runs without audio; one fresh start is the same as a user trying again.
start_app_on_jack() {
    start_app
    wait_for 20 app_in_graph && return
    log "the app did not join the JACK graph; starting it once more"
    stop_pid "$app_pid" KILL
    start_app
    wait_for 20 app_in_graph || { jack_lsp >&2; fail "no JACK client named Tarvix (the app's ports are listed above)"; }
}

# Prints the id of the first visible window whose title matches, waiting up to $2 seconds. A
# search can fail on its own while windows come and go (an X error on a window that vanished
# mid-search), so it is simply repeated.
search_window() {
    local pattern=$1 timeout=$2 found=
    local end=$((SECONDS + timeout))
    while [ -z "$found" ] && [ $SECONDS -lt $end ]; do
        found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || found=
        [ -n "$found" ] || sleep 0.2
    done
    [ -n "$found" ] && echo "$found"
}

window_gone() { [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" ]; }

find_window() {
    window=$(search_window '^Tarvix$' 30) || fail "the app window did not appear"
    # Let it settle at its final place and size.
    sleep 0.5
    window_geometry
    log "window at $X,$Y size ${WIDTH}x$HEIGHT"
}

# Sets X, Y, WIDTH, HEIGHT of a window's client area in screen coordinates (xwininfo is exact
# for windows the window manager has framed, where xdotool's position is not).
geometry_of() {
    local info
    info=$(xwininfo -id "$1")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

window_geometry() { geometry_of "$window"; }

# The window's centre lies within a few pixels (the frame's slack) of the 1280x800 display's.
window_centred() {
    window_geometry
    local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
    [ $((cx - 640)) -ge -4 ] && [ $((cx - 640)) -le 4 ] && [ $((cy - 400)) -ge -4 ] && [ $((cy - 400)) -le 4 ]
}

log_lines() { [ -f "$startup_log" ] && wc -l <"$startup_log" || echo 0; }
log_has_at_least() { [ "$(log_lines)" -ge "$1" ]; }

expect_log_lines() {
    local want=$1
    wait_for 10 log_has_at_least "$want" || true
    # Anything still being written shows up as a wrong count below.
    sleep 0.3
    local got
    got=$(log_lines)
    [ "$got" -eq "$want" ] || fail "start-up log has $got lines, expected $want"
}

screenshot() { import -window root "$TARVIX_ARTEFACTS/app-$1.png"; }

# Clicks at a point given relative to the app window's top-left corner.
click_at() {
    window_geometry
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}

app_running() { kill -0 "$app_pid" 2>/dev/null; }

# Quits through the window's close button, as a user does, and waits for the app to end.
quit_app() {
    window_geometry
    # The close button is the rightmost one of the title bar.
    xdotool mousemove --sync $((X + WIDTH - 12)) $((Y + 12)) click 1
    wait_for 30 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the app did not quit"
    wait "$app_pid" || fail "the app exited with status $?"
    app_pid=
}

settings_value() {
    "$TARVIX_PROBE" read-settings "$settings" | sed -n "s/^$1=//p"
}

expect_setting() {
    local got
    got=$(settings_value "$1")
    [ "$got" = "$2" ] || fail "settings $1 is '$got', expected '$2'"
}

# Opens the "Options" menu and picks an item (1-based among the four items).
choose_option() {
    local item=$1
    click_at 38 12
    sleep 1
    # Keyboard navigation skips the separators.
    for _ in $(seq "$item"); do
        xdotool key Down
        sleep 0.1
    done
    xdotool key Return
    sleep 0.5
}

# Types a full path into the app's file dialog (titled $1) and confirms it.
answer_file_dialog() {
    local title=$1 path=$2
    local dialog
    dialog=$(search_window "^$title\$" 15) || fail "no '$title' dialog"
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    # Into the "file:" box at the bottom of JUCE's file dialog.
    geometry_of "$dialog"
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 63)) click 1
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 10 "$path"
    # The first Return takes the typed path apart into folder and name, the second confirms.
    xdotool key Return
    sleep 0.5
    screenshot "$scenario-dialog"
    xdotool key Return
    wait_for 10 window_gone "^$title\$" || fail "the '$title' dialog did not close"
}

#==================================================================================================
# Scenarios

scenario_first_start() {
    start_display
    start_jack
    start_app
    find_window
    # On a loaded machine the window can be mapped before it is moved to its place: poll.
    wait_for 10 window_centred || true
    window_geometry
    local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
    log "window at $X,$Y size ${WIDTH}x$HEIGHT"
    window_centred || fail "first start is not centred on the 1280x800 display (centre $cx,$cy)"
    screenshot first-start

    expect_log_lines 11
    local expected=(
        "ctor begin"
        "updateContent (desktop)"
        "updateContent enter"
        "MainContentComponent created"
        "setContentOwned"
        "setContentOwned done"
        "updateContent done"
        "setBoundsConstrained"
        "setBoundsConstrained done"
        "setResizable probe"
        "ctor end")
    local i=0
    while IFS= read -r line; do
        [[ "$line" =~ ^[0-9]{1,2}\ [A-Z][a-z]{2}\ [0-9]{4}\ [0-9]{1,2}:[0-9]{2}:[0-9]{2}[ap]m\ \|\ (.*)$ ]] ||
            fail "log line '$line' has not the form '<day> <Mon> <year> <h:mm:ss><am|pm> | <message>'"
        [ "${BASH_REMATCH[1]}" = "StandaloneFilterWindow: ${expected[$i]}" ] ||
            fail "log line $((i + 1)) is '${BASH_REMATCH[1]}'"
        i=$((i + 1))
    done <"$startup_log"
    grep -q $'\r' "$startup_log" && fail "log lines end in carriage returns"

    [ -f "$settings" ] && fail "settings were written before quitting"
    quit_app
    expect_setting filterState "default shift=0.000"
    # Empty until a device setup is chosen; the JACK scenarios check a stored one.
    "$TARVIX_PROBE" read-settings "$settings" | grep -q '^audioSetup=' || fail "no audioSetup stored"
    expect_setting shouldMuteInput 1
    expect_setting windowX "$X"
    expect_setting windowY "$Y"
    log "settings after quitting:"
    "$TARVIX_PROBE" read-settings "$settings"
}

scenario_restart_restores() {
    "$TARVIX_PROBE" make-settings "$settings" --shift 250
    start_display
    start_jack
    start_app
    find_window
    xdotool windowmove --sync "$window" 100 120
    sleep 0.3
    window_geometry
    [ "$X" -eq 100 ] && [ "$Y" -eq 120 ] || fail "could not move the window (at $X,$Y)"
    quit_app
    expect_setting windowX 100
    expect_setting windowY 120
    expect_setting filterState "custom shift=250.000"

    start_app
    find_window
    window_geometry
    [ "$X" -eq 100 ] && [ "$Y" -eq 120 ] || fail "second start placed the window at $X,$Y, not 100,120"
    screenshot restarted
    expect_log_lines 22
    quit_app
    expect_setting filterState "custom shift=250.000"
}

scenario_settings_moved() {
    # Settings an earlier release left loose in the configuration folder are moved into the
    # maker's folder on the first start, and read from there only.
    "$TARVIX_PROBE" make-settings "$old_settings" --shift 250
    start_display
    start_jack
    start_app
    find_window
    quit_app
    [ -e "$old_settings" ] && fail "the settings file is still at the old place after the first start"
    expect_setting filterState "custom shift=250.000"

    # A file that turns up at the old place again (an older release run meanwhile) is not read.
    "$TARVIX_PROBE" make-settings "$old_settings" --shift 75
    start_app
    find_window
    quit_app
    expect_setting filterState "custom shift=250.000"
}

scenario_xdg_config_home() {
    export XDG_CONFIG_HOME=$run_dir/xdg-config
    settings="$XDG_CONFIG_HOME/Vosmara Audio/Tarvix/Tarvix.settings"
    "$TARVIX_PROBE" make-settings "$settings" --shift 125
    start_display
    start_jack
    start_app
    find_window
    quit_app
    expect_setting filterState "custom shift=125.000"
    [ -e "$HOME/.config/Vosmara Audio" ] && fail "settings were written under ~/.config although XDG_CONFIG_HOME is set"
    [ -e "$old_settings" ] && fail "settings were written at the old place"
    return 0
}

scenario_window_clamped() {
    # A position stored while a second monitor was attached, far right of and above this display.
    "$TARVIX_PROBE" make-settings "$settings" --window 3000 -500
    start_display
    start_jack
    start_app
    find_window
    window_geometry
    # Against the right edge and the top of the 1280x800 display (a few pixels of slack for the
    # window frame).
    [ "$X" -ge $((1280 - WIDTH - 8)) ] && [ "$X" -le $((1280 - WIDTH + 8)) ] && [ "$Y" -ge 0 ] && [ "$Y" -le 8 ] ||
        fail "window at $X,$Y (${WIDTH}x$HEIGHT) is not clamped into the display's top-right corner"
    screenshot clamped
    quit_app
    expect_setting windowX "$X"
    expect_setting windowY "$Y"
}

scenario_reset_to_default() {
    "$TARVIX_PROBE" make-settings "$settings" --shift -75.5
    start_display
    start_jack
    start_app
    find_window
    expect_log_lines 11
    choose_option 4
    expect_log_lines 15
    tail -n 4 "$startup_log" | sed 's/.* | //' >"$run_dir/reset-lines"
    printf '%s\n' "StandaloneFilterWindow: updateContent enter" "StandaloneFilterWindow: MainContentComponent created" \
        "StandaloneFilterWindow: setContentOwned" "StandaloneFilterWindow: setContentOwned done" |
        diff - "$run_dir/reset-lines" >&2 || fail "unexpected log lines for the reset"
    app_running || fail "the app died on reset"
    screenshot after-reset
    # The stored state is forgotten at once, before any quit.
    choose_option 4
    expect_log_lines 19
    quit_app
    expect_setting filterState "default shift=0.000"
}

scenario_state_file_round_trip() {
    own_file_dialogs
    "$TARVIX_PROBE" make-settings "$settings" --shift 432.125
    start_display
    start_jack
    start_app
    find_window
    local file="$run_dir/states/my state.tvx"
    mkdir -p "$run_dir/states"

    choose_option 2
    answer_file_dialog "Save current state" "$file"
    wait_for 10 test -s "$file" || fail "no state file written"
    [ "$("$TARVIX_PROBE" read-state "$file")" = "custom shift=432.125" ] ||
        fail "state file holds $("$TARVIX_PROBE" read-state "$file")"

    choose_option 4 # back to defaults, so only loading can bring the shift back
    expect_log_lines 15
    choose_option 3
    answer_file_dialog "Load a saved state" "$file"
    sleep 0.5

    # A file that cannot be written: the user is told, nothing is stored.
    choose_option 2
    answer_file_dialog "Save current state" "/proc/tarvix-cannot-write-here"
    search_window "^Error whilst saving\$" 10 >/dev/null || fail "no alert for a failed save"
    screenshot save-error
    xdotool key Return
    sleep 0.5

    quit_app
    expect_setting filterState "custom shift=432.125"
    expect_setting lastStateFile "/proc/tarvix-cannot-write-here"
}

scenario_corrupt_state() {
    local cases=("not base64 at all!" "$(printf 'VC2!garbage that is no state block' | base64 -w0)")
    for text in "${cases[@]}"; do
        rm -f "$settings"
        "$TARVIX_PROBE" make-settings "$settings" --state-text "$text"
        [ -z "${DISPLAY:-}" ] && { start_display; start_jack; }
        start_app
        find_window
        app_running || fail "the app died on a corrupt state"
        quit_app
        expect_setting filterState "default shift=0.000"
    done
}

# The app's JACK port with the given short name. Users see the client name in their patchbay, so
# it must be the app's own.
app_port() { echo "Tarvix:$1"; }
app_in_graph() { jack_lsp | grep -qx "Tarvix:in_1"; }

# Plays a 1 kHz sine into the app over JACK and checks that it comes back shifted by $1 Hz
# (150 unless given).
check_jack_shift() {
    local shift=${1:-150} port_in port_out
    wait_for 20 app_in_graph || { jack_lsp >&2; fail "no JACK client named Tarvix (the app's ports are listed above)"; }
    port_in=$(app_port in_1)
    port_out=$(app_port out_1)
    log "app ports: $port_in, $port_out"
    "$TARVIX_PROBE" jack-shift "$port_in" "$port_out" 1000 3 | tee "$run_dir/jack-shift" ||
        fail "the JACK probe failed"
    python3 - "$run_dir/jack-shift" "$shift" <<'EOF' || fail "the output is not the input shifted by $shift Hz"
import sys
values = dict(line.strip().split("=") for line in open(sys.argv[1]) if "=" in line)
peak, peak_db, input_db = float(values["peakHz"]), float(values["peakDb"]), float(values["inputDb"])
shift = float(sys.argv[2])
print(f"1000 Hz in -> {peak:.2f} Hz out at {peak_db:.1f} dB; 1000 Hz left at {input_db:.1f} dB")
ok = abs(peak - (1000.0 + shift)) < 2.0 and peak_db > -12.0 and input_db < peak_db - 30.0
sys.exit(0 if ok else 1)
EOF
}

# While the input is muted the app plays silence.
check_jack_silent() {
    wait_for 20 app_in_graph || { jack_lsp >&2; fail "no JACK client named Tarvix (the app's ports are listed above)"; }
    "$TARVIX_PROBE" jack-shift "$(app_port in_1)" "$(app_port out_1)" 1000 1 >"$run_dir/jack-muted" ||
        fail "the JACK probe failed"
    local rms
    rms=$(sed -n 's/^rmsDb=//p' "$run_dir/jack-muted")
    log "muted input: output at $rms dB"
    python3 -c "import sys; sys.exit(0 if float('$rms') < -100 else 1)" || fail "sound came through the muted input ($rms dB)"
}

scenario_jack_audio() {
    "$TARVIX_PROBE" make-settings "$settings" --shift 150 --jack
    start_display
    start_jack
    start_app
    find_window
    window_geometry
    local muted_height=$HEIGHT

    # The input starts muted against feedback: nothing comes through, and the bar says why.
    check_jack_silent
    screenshot muted
    # The bar's "Settings..." button opens the device dialog; its "Mute audio input" toggle
    # un-mutes.
    click_at $((WIDTH - 45)) 45
    local dialog
    dialog=$(search_window '^Audio/MIDI Settings$' 15) || fail "the bar's Settings... button opened no device dialog"
    sleep 0.5
    geometry_of "$dialog"
    xdotool mousemove --sync $((X + WIDTH * 35 / 100 + 12)) $((Y + 24)) click 1
    sleep 0.3
    screenshot settings-dialog
    xdotool key Escape
    wait_for 10 window_gone '^Audio/MIDI Settings$' || fail "the device dialog did not close"
    sleep 0.3
    window_geometry
    [ "$HEIGHT" -eq $((muted_height - 30)) ] ||
        fail "the notification bar did not go away (window height $muted_height -> $HEIGHT)"

    check_jack_shift
    screenshot jack
    quit_app
    expect_setting shouldMuteInput 0
    expect_setting audioSetup DEVICESETUP
}

scenario_no_display() {
    "$TARVIX_PROBE" make-settings "$settings" --shift 150 --unmuted --jack
    # JUCE falls back to :0 when DISPLAY is unset, and :0 may well be another test's Xvfb: name
    # a display that cannot exist instead.
    export DISPLAY=:65000
    unset WAYLAND_DISPLAY
    start_jack
    start_app
    check_jack_shift
    app_running || fail "the app died"
    [ "$(log_lines)" -eq 0 ] || fail "the start-up log has lines although no window was made"
    # Without a window the app is stopped from the terminal.
    kill -INT "$app_pid"
    wait_for 20 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the app did not stop on SIGINT"
    # SIGINT is the app's quit: it ends normally, so a crash on the way out shows in the status.
    wait "$app_pid" || fail "the app exited with status $? on SIGINT"
    app_pid=
    expect_setting filterState "custom shift=150.000"
    expect_setting audioSetup DEVICESETUP
}

#==================================================================================================
# The editor, as a user sees and works it. The window holds only the editor in its frame (the
# input is unmuted, so there is no notification bar); the positions below are the editor's own at
# its default 520 x 372.

# Saves the app window alone (cut from the screen: grabbing the window itself can return an old
# frame) and the whole screen.
window_screenshot() {
    window_geometry
    screenshot "$1-screen"
    convert "$TARVIX_ARTEFACTS/app-$1-screen.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$TARVIX_ARTEFACTS/app-$1.png"
}

# The editor's place in the window: JUCE's own frame is as wide on the left, right and bottom,
# and the title bar takes the rest of the height.
editor_left() {
    window_geometry
    echo $(((WIDTH - 520) / 2))
}

editor_top() {
    window_geometry
    echo $((HEIGHT - 372 - (WIDTH - 520) / 2))
}

# Clicks (or double-clicks, with $3 = 2) at a point of the editor.
click_editor() {
    local left top
    left=$(editor_left)
    top=$(editor_top)
    window_geometry
    xdotool mousemove --sync $((X + left + $1)) $((Y + top + $2)) click --repeat "${3:-1}" --delay 120 1
}

scenario_editor_screens() {
    "$TARVIX_PROBE" make-settings "$settings" --unmuted --jack
    start_display
    start_jack
    start_app_on_jack
    find_window
    window_geometry
    [ "$WIDTH" -ge 520 ] && [ "$WIDTH" -le 536 ] && [ "$(editor_top)" -ge 0 ] && [ "$(editor_top)" -le 40 ] ||
        fail "the window is ${WIDTH}x$HEIGHT, not the 520 x 372 editor in a frame under a title bar"
    window_screenshot editor-default

    # The "FREQ SHIFT" label under the knob switches to custom mode.
    click_editor 260 318
    sleep 0.5
    window_screenshot editor-custom

    # A click on DETECT KEY starts listening for two bars (4 s at 120 BPM; a steady tone gives the
    # tempo tracker nothing to change that): the button animates and the bar fills. An A3 played
    # into the app meanwhile becomes the system key and the Set to Key target.
    click_editor 73 122
    "$TARVIX_PROBE" jack-shift "$(app_port in_1)" "$(app_port out_1)" 220 7 >"$run_dir/jack-detect" &
    local tone_pid=$!
    sleep 1.5
    window_screenshot editor-detecting
    wait "$tone_pid" || fail "the JACK probe failed"
    # The editor's timer takes the finished job's answer.
    sleep 1
    window_screenshot editor-detected
    app_running || fail "the app died"
    quit_app
    "$TARVIX_PROBE" read-model "$settings" >"$run_dir/model" || fail "no stored state after quitting"
    log "stored after custom mode and Detect: $(tr '\n' ' ' <"$run_dir/model")"
    grep -qx 'customKnobMode=1' "$run_dir/model" || fail "the click on FREQ SHIFT did not store custom mode"
    grep -qx 'systemKey=57' "$run_dir/model" || fail "Detect on an A3 did not store A3 as the system key"
    grep -qx 'target=57' "$run_dir/model" || fail "Detect on an A3 did not store A3 as the Set to Key target"
}

# The shift stored when the app quit: what the knob and the glass showed.
stored_shift() { settings_value filterState | sed -n 's/.*shift=//p'; }

scenario_editor_drive() {
    "$TARVIX_PROBE" make-settings "$settings" --unmuted --jack
    start_display
    start_jack
    start_app
    find_window

    # A note typed into the glass sets Set to Key: C4 to A4 is 440 - 261.63 Hz.
    click_editor 260 65 2
    sleep 0.5
    xdotool type --delay 50 "A4"
    xdotool key Return
    sleep 0.5
    window_screenshot editor-typed-a4
    check_jack_shift 178.37

    # Dragging the knob up moves the shift; the sound follows what the knob shows.
    local left top
    left=$(editor_left)
    top=$(editor_top)
    window_geometry
    xdotool mousemove --sync $((X + left + 260)) $((Y + top + 237)) mousedown 1
    for _ in $(seq 12); do
        xdotool mousemove_relative --sync 0 -4
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.5
    window_screenshot editor-dragged
    "$TARVIX_PROBE" jack-shift "$(app_port in_1)" "$(app_port out_1)" 1000 3 >"$run_dir/jack-dragged" ||
        fail "the JACK probe failed"
    quit_app
    local shown peak
    shown=$(stored_shift)
    peak=$(sed -n 's/^peakHz=//p' "$run_dir/jack-dragged")
    log "after the drag the knob shows $shown Hz; 1000 Hz came out at $peak Hz"
    python3 -c "import sys; s, p = float('$shown'), float('$peak'); sys.exit(0 if abs(s - 178.37) > 20 and abs(p - 1000 - s) < 2 else 1)" ||
        fail "the drag did not move the sound to what the knob shows ($shown Hz shown, $peak Hz heard)"
}

# CPU time of the app's threads, one "tid name ticks" line each.
thread_ticks() {
    local task
    for task in /proc/"$app_pid"/task/*; do
        # The name sits in parentheses and may hold spaces; the times follow it.
        sed -E 's/^([0-9]+) \((.*)\) (.*)$/\1 \2|\3/' "$task/stat" 2>/dev/null |
            awk -F'|' '{ split($2, f, " "); n = split($1, head, " "); tid = head[1];
                         name = substr($1, length(tid) + 2); gsub(/ /, "_", name);
                         print tid, name, f[12] + f[13] }'
    done
}

# The app left alone with the editor open: no mouse, and by default no audio device (no JACK and no
# ALSA devices here, so nothing calls the processor). TARVIX_IDLE_AUDIO=1 runs it on JACK's dummy
# driver instead, processing silence. TARVIX_IDLE_SECONDS sets the measuring time. Prints the CPU
# use in % of one core, per thread too, and writes it to app-idle-cpu-audio<0|1>.txt. A
# measurement for the benchmarks (bench/editor_idle_cpu.sh), not a test.
scenario_idle_cpu() {
    local seconds=${TARVIX_IDLE_SECONDS:-10} audio=${TARVIX_IDLE_AUDIO:-0}
    if [ "$audio" = 1 ]; then
        "$TARVIX_PROBE" make-settings "$settings" --unmuted --jack
    fi
    start_display
    if [ "$audio" = 1 ]; then
        start_jack
        start_app_on_jack
    else
        start_app
    fi
    find_window
    xdotool mousemove 0 0
    sleep 2
    local hz ticks0 ticks1 percent
    hz=$(getconf CLK_TCK)
    thread_ticks | sort >"$run_dir/threads0"
    ticks0=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
    sleep "$seconds"
    ticks1=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
    thread_ticks | sort >"$run_dir/threads1"
    percent=$(python3 -c "print(f'{($ticks1 - $ticks0) * 100.0 / $hz / $seconds:.2f}')")
    log "idle CPU with the editor open (audio $audio, $seconds s): $percent % of one core"
    # Per thread, busiest first; the main thread is the message thread.
    join "$run_dir/threads0" "$run_dir/threads1" |
        awk -v hz="$hz" -v s="$seconds" -v main="$app_pid" \
            '{ d = $5 - $3; if (d > 0) printf "%s%s %.2f %%\n", $2, ($1 == main ? "[message-thread]" : ""), d * 100.0 / hz / s }' |
        sort -k2,2 -rn | tee "$run_dir/threads" | sed "s/^/[$scenario]   /"
    echo "$percent" >"$TARVIX_ARTEFACTS/app-idle-cpu-audio$audio.txt"
    quit_app
}

# How often the app window was drawn into over $1 seconds.
repaints_over() {
    "$TARVIX_PROBE" count-repaints "$window" "$1" >"$run_dir/repaints" || fail "the repaint probe failed"
    sed -n 's/^repaints=//p' "$run_dir/repaints"
}
quiet_for_a_second() { [ "$(repaints_over 1)" -eq 0 ]; }

# An open editor with nothing changing draws nothing, while the audio runs through it: once the
# window has settled, not one repaint in five seconds. (What the idle editor costs in CPU is
# measured by bench/editor_idle_cpu.sh.)
scenario_editor_idle() {
    "$TARVIX_PROBE" make-settings "$settings" --unmuted --jack
    start_display
    start_jack
    start_app_on_jack
    find_window
    xdotool mousemove 0 0
    wait_for 15 quiet_for_a_second || { cat "$run_dir/repaints" >&2; fail "the window keeps repainting itself"; }
    local count
    count=$(repaints_over 5)
    log "repaints in 5 s with nothing changing: $count"
    [ "$count" -eq 0 ] || { cat "$run_dir/repaints" >&2; fail "the idle window repainted $count times"; }
    app_running || fail "the app died"
    quit_app
}

#==================================================================================================
# Every setting the settings card changes is kept in the app's stored state and comes back after a
# restart. At the default size the card opens in its own window, 320 wide, 10 px from the top of the
# screen; its rows (card coordinates): the toggles at x 290, y 81, 107, 133, 159, 185 (Visibility),
# 245 (Key from Bass), 443 (Pitchshifters mode) and 469 (Set to Key cents); the boxes at x 226,
# y 271 (Material), 297 (Band), 323 (Length) and 383 (Notes).

# The card's window, once it has its place (before that it is 1 x 1 at 0, 0).
card_window() {
    local end=$((SECONDS + ${1:-10})) w
    while [ $SECONDS -lt $end ]; do
        for w in $(xdotool search --onlyvisible --name '^Settings$' 2>/dev/null); do
            geometry_of "$w" 2>/dev/null || continue
            [ "$WIDTH" -gt 100 ] && { echo "$w"; return 0; }
        done
        sleep 0.2
    done
    return 1
}

click_card() {
    geometry_of "$card"
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
    sleep 0.3
}

# A box's list: a window of its own named "menu", or, from the card's own window, drawn inside the
# card, where its highlighted row (#205860, a colour nothing else in the card uses) shows it.
menu_showing() {
    [ -n "$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null | head -n 1)" ] && return 0
    geometry_of "$card"
    # (import reads the screen at 16 bits a channel unless told; grep reads to the end: with -q it
    # would leave early, and pipefail would count import's broken pipe as no list.)
    import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" -depth 8 txt:- 2>/dev/null | grep -i '#205860' >/dev/null
}
menu_gone() { ! menu_showing; }

# Opens a box's list and takes the item below the current one (the list wraps round at its end).
# The keys go to the list only while it shows, and a loaded machine can take a while to show it.
next_item_of_box() {
    click_card "$1" "$2"
    wait_for 10 menu_showing || fail "the box at y $2 opened no list"
    sleep 0.2
    xdotool key Down
    sleep 0.1
    xdotool key Return
    wait_for 10 menu_gone || fail "the list of the box at y $2 did not close"
    sleep 0.2
}

window_settled() {
    local before
    window_geometry
    before="$X $Y $WIDTH $HEIGHT"
    sleep 0.3
    window_geometry
    [ "$before" = "$X $Y $WIDTH $HEIGHT" ]
}

# A click on the title opens the card. The window may still be moving to its place, and the
# window manager may take a first click on a new window for itself: the click is repeated when
# no card shows (a click while one shows would close it). Each try clicks a pixel beside the last
# one: xdotool's synchronous move waits for a motion that never comes when the pointer is already
# where it is sent.
open_settings_card() {
    wait_for 10 window_settled || fail "the app window does not stay in place"
    local attempt
    for attempt in 1 2 3; do
        click_editor $((259 + attempt)) 22
        card=$(card_window 10) && break
        log "no card after click $attempt on the title"
    done
    [ -n "$card" ] || fail "the settings card did not open"
    sleep 0.5
}

scenario_settings_restart() {
    "$TARVIX_PROBE" make-settings "$settings" --unmuted
    start_display
    start_app
    find_window
    local card=
    open_settings_card
    for y in 81 107 133 159 185 245 443 469; do
        click_card 290 "$y"
    done
    for y in 271 297 323 383; do
        next_item_of_box 226 "$y"
    done
    screenshot settings-changed
    xdotool key Escape
    wait_for 10 window_gone '^Settings$' || fail "Escape did not close the card"
    quit_app

    "$TARVIX_PROBE" read-panel default >"$run_dir/panel-default"
    "$TARVIX_PROBE" read-panel "$settings" >"$run_dir/panel-changed" || fail "no stored state after quitting"
    log "changed in the card (default -> stored):"
    paste -d' ' "$run_dir/panel-default" "$run_dir/panel-changed" | sed "s/^/[$scenario]   /"
    local name
    for name in tooltips detectCents confidenceKeys mainFreqSplitter customCurveWindows keyFromBass \
        material band bars midiNotes pitchshifters setToKeyCents; do
        [ "$(grep "^$name=" "$run_dir/panel-default")" != "$(grep "^$name=" "$run_dir/panel-changed")" ] ||
            fail "$name was not changed in the stored state"
    done

    # Started again, the app shows and keeps them; quitting stores them unchanged.
    start_app
    find_window
    card=
    open_settings_card
    screenshot settings-restarted
    xdotool key Escape
    wait_for 10 window_gone '^Settings$' || fail "Escape did not close the card"
    quit_app
    "$TARVIX_PROBE" read-panel "$settings" >"$run_dir/panel-restarted"
    diff "$run_dir/panel-changed" "$run_dir/panel-restarted" >&2 || fail "the settings changed over a restart"
}

#==================================================================================================
# MotionRec from the window: a knob move recorded on the loop, kept in a .more file, wiped, loaded
# again and played back; a file that is no MotionRec take is refused with an alert. The panel's
# strips at the editor's default size with the cents row (the app's default): the master strip at
# (382, 330, 120, 22) holds R, W, C and Power at x 382, 412, 442 and 472, each 27 wide.

master_button() {
    local x
    case $1 in R) x=395 ;; W) x=425 ;; C) x=455 ;; P) x=487 ;; esac
    click_editor "$x" 341
    sleep 0.3
}

# The first value of the knob lane in a .more file (version 2: lanes start at byte 45).
knob_lane_value() {
    python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(); print(f'{struct.unpack_from(\"<f\", d, 45)[0]:.3f}')" "$1"
}

scenario_motionrec_round_trip() {
    own_file_dialogs
    "$TARVIX_PROBE" make-settings "$settings" --unmuted --jack
    start_display
    start_jack
    start_app_on_jack
    find_window
    local takes="$run_dir/takes"
    mkdir -p "$takes"

    # Open the panel with the round toggle in the key row, arm everything and move the knob.
    click_editor 221 122
    sleep 0.5
    window_screenshot motionrec-open
    # In custom knob mode the range fields carry strips of their own ("FREQ SHIFT" switches).
    click_editor 260 318
    sleep 0.5
    window_screenshot motionrec-open-custom
    click_editor 260 318
    sleep 0.5
    master_button P
    master_button W
    local top
    top=$(editor_top)
    window_geometry
    xdotool mousemove --sync $((X + 260)) $((Y + top + 237)) mousedown 1
    for _ in $(seq 10); do
        xdotool mousemove_relative --sync 0 -5
        sleep 0.05
    done
    xdotool mouseup 1
    # The move latches: the lane keeps writing it until a whole 4-bar loop (8 s at 120 BPM) holds it.
    sleep 9
    master_button W
    window_screenshot motionrec-recorded

    # Export as "take1": the file gets its ".more".
    click_editor 54 341
    answer_file_dialog 'Export MotionRec \(\.more\)' "$takes/take1"
    wait_for 10 test -s "$takes/take1.more" || fail "no take1.more written"
    local recorded
    recorded=$(knob_lane_value "$takes/take1.more")
    log "recorded knob value $recorded Hz"
    python3 -c "import sys; sys.exit(0 if abs(float('$recorded')) > 20 else 1)" || fail "the knob move was not recorded ($recorded Hz)"

    # Clear everything and put the shift back to 0 Hz through the glass.
    master_button C
    click_editor 260 65 2
    sleep 0.5
    xdotool type --delay 50 "0"
    xdotool key Return
    sleep 0.5
    window_screenshot motionrec-cleared

    # A file that is no MotionRec take: the alert, and nothing changes.
    printf 'RIFF\x24\x00\x00\x00WAVEfmt not a take' >"$takes/song.more"
    click_editor 29 341
    answer_file_dialog 'Import MotionRec \(\.more\)' "$takes/song.more"
    search_window '^MotionRec$' 10 >/dev/null || fail "no alert for a foreign file"
    screenshot motionrec-import-alert
    xdotool key Return
    wait_for 10 window_gone '^MotionRec$' || fail "the alert did not close"

    # Import the take and play it back: the knob follows the recording.
    click_editor 29 341
    answer_file_dialog 'Import MotionRec \(\.more\)' "$takes/take1.more"
    sleep 0.5
    master_button R
    sleep 2
    window_screenshot motionrec-playing
    app_running || fail "the app died"
    quit_app
    local shown
    shown=$(stored_shift)
    log "after playback the knob shows $shown Hz"
    python3 -c "import sys; sys.exit(0 if abs(float('$shown') - float('$recorded')) < 0.01 else 1)" ||
        fail "playback did not bring the knob to the recorded $recorded Hz (it shows $shown Hz)"
}

"scenario_$scenario"
log "PASS"
