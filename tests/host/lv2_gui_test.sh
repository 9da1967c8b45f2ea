#!/usr/bin/env bash
# The LV2 plug-in's own window in a real LV2 host with a GUI: jalv.gtk3 on a virtual display,
# as a JACK client of a dummy server. Saves a screenshot of its window to $3 and checks that the
# window holds the plug-in's own editor, at least at its minimum size. Exit 77 = skipped (tools
# missing).
#
#   lv2_gui_test.sh BUNDLE URI SCREENSHOT
set -euo pipefail

bundle="$1"
uri="$2"
shot="$3"

for tool in jalv.gtk3 jackd jack_wait xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
jackd_pid=""
jalv_pid=""
feeder_pid=""
cleanup() {
  for pid in "$jalv_pid" "$feeder_pid" "$jackd_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  import -window root "${shot%.png}-failure.png" 2>/dev/null || true
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }; done
  exit 1
}

export LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)"
export JACK_DEFAULT_SERVER="tarvix-gui-$$"
export JACK_NO_AUDIO_RESERVATION=1
export HOME="$work/home"
mkdir -p "$HOME" "$(dirname "$shot")"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
timeout 40 jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 30 >/dev/null 2>&1 || fail "the JACK dummy server did not start"

mkfifo "$work/stdin"
sleep 300 >"$work/stdin" &
feeder_pid=$!
jalv.gtk3 -n "tarvix_gui_$$" "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

window=""
for _ in $(seq 1 300); do
  window="$(xdotool search --onlyvisible --name "Tarvix" 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited early"
  sleep 0.1
done
[ -n "$window" ] || fail "no jalv.gtk3 window for $uri"
sleep 2 # the plug-in's window is embedded after the host window maps
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 died after opening the window"
import -window root "$shot"
info="$(xwininfo -id "$window")"
width="$(sed -n 's/^ *Width: *//p' <<<"$info")"
height="$(sed -n 's/^ *Height: *//p' <<<"$info")"
echo "jalv.gtk3 window ${width}x$height, screenshot $shot"
[ "$width" -ge 400 ] && [ "$height" -ge 280 ] || fail "the host window (${width}x$height) is smaller than the editor"

# The plug-in's own editor: an X window of at least the editor's minimum size inside the host's,
# made by JUCE (which marks its windows with _MOTIF_WM_HINTS; GTK draws its widgets inside its own
# windows and makes no such child). A host that fell back to its generic controls has none.
editor=""
while read -r id size; do
  w="${size%%x*}"
  h="${size#*x}"
  [ "$w" -ge 400 ] && [ "$h" -ge 280 ] || continue
  xprop -id "$id" _MOTIF_WM_HINTS 2>/dev/null | grep -q '=' || continue
  editor="$id ${w}x$h"
  break
done < <(xwininfo -tree -id "$window" | sed -n 's/^ *\(0x[0-9a-f]*\) .* \([0-9]*x[0-9]*\)+-*[0-9]*+-*[0-9]*  *+-*[0-9]*+-*[0-9]*$/\1 \2/p')
[ -n "$editor" ] || { xwininfo -tree -id "$window"; fail "no window of the plug-in's editor inside the host's window"; }
echo "the plug-in's editor window: $editor"
echo "PASS"
