#!/usr/bin/env bash
# The colour aid in the Windows headless runner: with --colour-aid it draws frame 458 (a sweet
# of each kind) as the Linux runner does, byte for byte, unlike the frame without it, and plays
# the same game.
# Usage: colour_aid_test.sh WINDOWS_RUNNER LINUX_RUNNER
. "$(dirname "$0")/../e2e/lib.sh"
windows="$1"; linux="$2"

run=(--start-ms 1000 --frames 458)
"$linux" "${run[@]}" --colour-aid --shot "458:$work/linux.png" --log "$work/linux.jsonl" || fail "the Linux runner"
"$windows" "${run[@]}" --colour-aid --shot "458:$work/windows.png" --log "$work/windows.jsonl" || fail "the Windows runner"
"$windows" "${run[@]}" --shot "458:$work/plain.png" --log "$work/plain.jsonl" || fail "the Windows runner without the aid"
cmp -s "$work/linux.png" "$work/windows.png" || fail "frame 458 with the colour aid differs from the Linux runner's"
cmp -s "$work/plain.png" "$work/windows.png" && fail "frame 458 looks the same with the colour aid and without it"
cmp -s "$work/linux.jsonl" "$work/windows.jsonl" || fail "the game with the colour aid differs from the Linux runner's"
cmp -s "$work/plain.jsonl" "$work/windows.jsonl" || fail "the colour aid changed the game"
if [ "$failures" -eq 0 ]; then echo "the colour aid draws as on Linux"; fi
[ "$failures" -eq 0 ]
