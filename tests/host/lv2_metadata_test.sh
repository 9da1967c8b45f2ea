#!/usr/bin/env bash
# What an LV2 host reads from the bundle besides the code: no preset without a name (lilv lists
# the presets), the plug-in filed as a pitch shifter (lv2:PitchPlugin; the JUCE host test reads
# the class the way hosts show it), "Freq Shift" in Hz, and "Key +" / "Key -" as triggers
# (momentary buttons). Exit 77 = skipped (lilv-utils missing).
set -euo pipefail

bundle="$1"
uri="$2"
command -v lv2info >/dev/null 2>&1 || { echo "SKIP: lv2info is not installed"; exit 77; }

fail() { echo "FAIL: $*"; exit 1; }

export LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)"
info="$(lv2info "$uri")" || fail "lv2info does not find $uri"

# lilv lists the presets' URIs under "Presets:", each followed by its label; an unnamed one is
# the blank entry hosts showed.
presets="$(echo "$info" | awk '/^\s*Presets:/ {on = 1; sub(/^\s*Presets:/, "")} on && /^\s*Port 0:/ {exit} on')"
echo "presets: [$(echo "$presets" | tr -s '[:space:]' ' ')]"
if grep -q 'a pset:Preset' "$bundle/manifest.ttl"; then
  awk -v RS= '/a pset:Preset/' "$bundle/manifest.ttl" | grep -q 'rdfs:label "[^"]' ||
    fail "the manifest lists a preset without a name"
fi

# One Turtle statement per subject, separated by blank lines, in the bundle's dsp.ttl.
statement() { awk -v RS= -v subject="$1" 'index($0, subject "\n") == 1' "$bundle/dsp.ttl"; }
statement "<$uri>" | grep -q 'a lv2:PitchPlugin' || fail "the plug-in is not a lv2:PitchPlugin"
statement plug:freqShift | grep -q 'units:unit units:hz' || fail "Freq Shift carries no unit"
for step in keyStepUp keyStepDown; do
  statement "plug:$step" | grep -q 'pprop:trigger' || fail "$step is not a trigger"
done
echo "PASS"
