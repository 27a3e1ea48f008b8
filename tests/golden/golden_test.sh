#!/usr/bin/env bash
# Replays a fixed game and compares its log with the one checked in next to it: a script
# started at a given clock reading for a number of frames, or a replay file recorded by a
# player (START_MS "replay", no FRAMES).
# Usage: golden_test.sh HEADLESS NAME START_MS FRAMES [--update]
#        golden_test.sh HEADLESS NAME replay [--update]
set -eu
headless="$1"; name="$2"; start="$3"
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
if [ "$start" = replay ]; then
    update="${4:-}"
    "$headless" --replay "$here/$name.replay" --log "$out"
else
    frames="$4"; update="${5:-}"
    "$headless" --start-ms "$start" --frames "$frames" --script "$here/$name.script" --log "$out"
fi
if [ "$update" = "--update" ]; then
    cp "$out" "$here/$name.jsonl"
    exit 0
fi
if ! cmp -s "$out" "$here/$name.jsonl"; then
    echo "the $name replay changed; first differences:"
    diff "$here/$name.jsonl" "$out" | head -20
    exit 1
fi
echo "the $name replay is unchanged"
