#!/usr/bin/env bash
# Replays a fixed game and compares its log with the one checked in next to the script.
# Usage: golden_test.sh HEADLESS NAME START_MS FRAMES [--update]
set -eu
headless="$1"; name="$2"; start="$3"; frames="$4"
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$headless" --start-ms "$start" --frames "$frames" --script "$here/$name.script" --log "$out"
if [ "${5:-}" = "--update" ]; then
    cp "$out" "$here/$name.jsonl"
    exit 0
fi
if ! cmp -s "$out" "$here/$name.jsonl"; then
    echo "the $name replay changed; first differences:"
    diff "$here/$name.jsonl" "$out" | head -20
    exit 1
fi
echo "the $name replay is unchanged"
