#!/usr/bin/env bash
# Checks run_with_display.sh against stand-ins for Xvfb, openbox and xprop on a PATH of its own:
# a missing tool is a skip (77) and the command does not run; a GoogleTest run that passed with
# skipped tests is a skip; a failure stays a failure even when tests were skipped as well, and so
# does a run in which no test matched; a pass
# is a pass, with DISPLAY set to the display the server picked.
#
#   run_with_display_test.sh PATH/TO/run_with_display.sh
set -euo pipefail

wrapper=$1
bash_exe=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The few programs the wrapper itself uses, and stand-ins for the X tools.
make_bin() {
    local dir=$1 tool
    shift
    mkdir -p "$dir"
    for tool in mktemp seq sleep head grep tee rm cat; do
        ln -sf "$(command -v "$tool")" "$dir/$tool"
    done
    for tool in "$@"; do
        case $tool in
        Xvfb) printf '#!%s\necho 42 >&3\nexec sleep 30\n' "$bash_exe" >"$dir/Xvfb" ;;
        openbox) printf '#!%s\nexec sleep 30\n' "$bash_exe" >"$dir/openbox" ;;
        xprop) printf '#!%s\necho "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x1"\necho "_NET_WORKAREA(CARDINAL) = 0, 0, 1024, 768"\n' \
            "$bash_exe" >"$dir/xprop" ;;
        *) printf '#!%s\nexit 0\n' "$bash_exe" >"$dir/$tool" ;;
        esac
        chmod +x "$dir/$tool"
    done
}

# Runs the wrapper with only the given directory on PATH; prints its exit status.
run() {
    local dir=$1 status=0
    shift
    PATH=$dir "$bash_exe" "$wrapper" "$@" >"$work/out" 2>&1 || status=$?
    echo "$status"
}

make_bin "$work/all" Xvfb openbox xprop xdotool
make_bin "$work/no-xvfb" openbox xprop xdotool

# A missing display tool, or a missing tool the test asked for: skipped, the command never runs.
[ "$(run "$work/no-xvfb" "$bash_exe" -c "touch $work/ran")" = 77 ] || fail "without Xvfb the run is not a skip"
[ ! -e "$work/ran" ] || fail "the command ran without Xvfb"
grep -q 'SKIP: Xvfb is not installed' "$work/out" || fail "the skip does not name Xvfb: $(cat "$work/out")"
[ "$(run "$work/all" --needs no-such-tool "$bash_exe" -c "touch $work/ran")" = 77 ] ||
    fail "a missing --needs tool is not a skip"
[ ! -e "$work/ran" ] || fail "the command ran without the tool it needs"

# GoogleTest's own skips: a pass with skips is a skip, a failure with skips a failure.
gtest_lines='[  PASSED  ] 1 test.\n[  SKIPPED ] 1 test, listed below:\n'
[ "$(run "$work/all" --needs xdotool "$bash_exe" -c "printf '$gtest_lines'")" = 77 ] ||
    fail "a passing run with skipped tests is not a skip"
[ "$(run "$work/all" "$bash_exe" -c "printf '$gtest_lines'; exit 1")" = 1 ] ||
    fail "a failing run with skipped tests is not a failure"
grep -q 'SKIPPED' "$work/out" || fail "the command's output is not passed on"

[ "$(run "$work/all" "$bash_exe" -c "printf '[==========] 0 tests from 0 test suites ran.\n[  PASSED  ] 0 tests.\n'")" = 1 ] ||
    fail "a run in which no test matched the filter is not a failure"

# A pass is a pass, on the display the server named.
[ "$(run "$work/all" "$bash_exe" -c 'test "$DISPLAY" = :42')" = 0 ] || fail "a passing run is not a pass, or DISPLAY is not :42"
[ "$(run "$work/all" "$bash_exe" -c 'exit 3')" = 3 ] || fail "a failing command's status is not kept"
echo "PASS"
