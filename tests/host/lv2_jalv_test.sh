#!/usr/bin/env bash
# The LV2 bundle as the LV2 tools see it: lv2ls lists its URI, and jalv runs it as a client of a
# JACK dummy server that this script starts and always stops. Exit 77 = skipped (tools missing).
set -euo pipefail

bundle="$1"
uri="$2"

for tool in lv2ls jalv jackd jack_wait jack_lsp timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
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
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }; done
  exit 1
}

# 1. lv2ls finds the bundle through LV2_PATH.
export LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)"
if ! timeout 30 lv2ls | grep -Fxq "$uri"; then
  fail "lv2ls with LV2_PATH=$LV2_PATH does not list $uri"
fi
echo "lv2ls lists $uri"

# 2. A private JACK server, so parallel runs and other JACK users are not disturbed. The waits
#    are generous because a loaded CI machine can take many seconds to start a server.
export JACK_DEFAULT_SERVER="tarvix-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
timeout 40 jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 30 >/dev/null 2>&1 || fail "the JACK dummy server did not start"

# 3. jalv reads commands from stdin and quits at its end, so keep it open with a feeder that the
#    cleanup stops; no terminal is needed.
mkfifo "$work/stdin"
sleep 300 >"$work/stdin" &
feeder_pid=$!
client="tarvix_jalv_$$"
jalv -x -n "$client" "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

audio_ports=0
for _ in $(seq 1 300); do
  # With -t every port line is followed by a line with its type.
  audio_ports="$(jack_lsp -s "$JACK_DEFAULT_SERVER" -t 2>/dev/null | grep -A1 "^$client:" | grep -c "audio" || true)"
  [ "$audio_ports" -ge 4 ] && break
  kill -0 "$jalv_pid" 2>/dev/null || fail "jalv exited early"
  sleep 0.1
done
jack_lsp -s "$JACK_DEFAULT_SERVER" "$client:" || true
[ "$audio_ports" -ge 4 ] || fail "jalv registered $audio_ports audio ports, not two inputs and two outputs"

# Let the dummy backend drive the plug-in's run() for a while; it must keep running.
sleep 2
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv stopped while running the plug-in"
echo "PASS: jalv runs $uri as JACK client $client"
