#!/usr/bin/env bash
# The README's picture of the window is the app as it looks now: the editor_screens scenario has
# just taken the same picture (app-editor-default.png); the two may differ only in a few pixels.
#
#   readme_picture_current.sh DOCS_PICTURE FRESH_PICTURE
set -euo pipefail
docs=${1:?the README picture} fresh=${2:?the picture just taken}
command -v compare >/dev/null || { echo "SKIP: ImageMagick's compare is missing (scripts/setup installs it)"; exit 77; }
[ -f "$fresh" ] || { echo "no fresh picture at $fresh (app.editor_screens takes it)" >&2; exit 1; }

# Pixels that differ by more than a rounding; compare prints the count on stderr and exits 1 when
# the pictures differ at all, 2 on an error (sizes that differ are an error).
set +e
count=$(compare -metric AE -fuzz 6% "$docs" "$fresh" null: 2>&1)
status=$?
set -e
if [ $status -eq 2 ]; then
    echo "the README picture and the app's window differ in size ($(identify -format '%wx%h' "$docs") vs" \
        "$(identify -format '%wx%h' "$fresh")): run make screenshot and commit docs/tarvix-window.png" >&2
    exit 1
fi
# (A large count comes in exponent form, which awk reads.)
count=$(awk -v c="$count" 'BEGIN { printf "%d", c + 0 }')
echo "pixels that differ: $count"
if [ "$count" -gt 50 ]; then
    echo "docs/tarvix-window.png is older than the editor's look: run make screenshot and commit it" >&2
    exit 1
fi
