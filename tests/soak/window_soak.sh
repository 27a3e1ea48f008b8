#!/usr/bin/env bash
# The real game in a real window under Xvfb for MINUTES minutes of play with random keys:
# it must not end, its resident memory must stay flat after the first minute (within 2 MiB),
# it must map no GPU driver, and Escape must still end it with 0. Samples its memory every
# 10 s into SAMPLES_FILE (seconds and KiB), when given.
# Usage: window_soak.sh BUILD_DIR MINUTES [SAMPLES_FILE]
. "$(dirname "$0")/../e2e/lib.sh"
build="$1"
minutes="$2"
samples="${3:-}"
game="$build/perumia"

start_xvfb 1024x768x24
start_sound_card /dev/null

"$game" --log /dev/null 2>"$work/game.err" &
pid=$!
win="$(find_window "$pid" 'ぺるみあ')"
[ -n "$win" ] || { fail "no window to play in"; cat "$work/game.err"; exit 1; }
xdotool windowfocus --sync "$win"
[ -n "$samples" ] && : >"$samples"

resident() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null; }
keys=(Up Down Left Right z)
start=$SECONDS
next_sample=0
settled=""
peak=0
given_up=""
while [ $((SECONDS - start)) -lt $((minutes * 60)) ]; do
    kill -0 "$pid" 2>/dev/null || { fail "the game ended by itself after $((SECONDS - start)) s"; break; }
    # A hold of a random key or two, as a player's.
    held=("${keys[RANDOM % 5]}" "${keys[RANDOM % 5]}")
    xdotool keydown "${held[@]}"; sleep "0.$((RANDOM % 8 + 1))"; xdotool keyup "${held[@]}"
    # Three quarters through, the player gives up; the field plays on.
    if [ -z "$given_up" ] && [ $((SECONDS - start)) -ge $((minutes * 45)) ]; then
        tap o
        given_up=1
    fi
    now=$((SECONDS - start))
    if [ "$now" -ge "$next_sample" ]; then
        kib="$(resident)"
        [ -n "$samples" ] && echo "$now $kib" >>"$samples"
        if [ "$now" -ge 60 ] && [ -n "$kib" ]; then
            [ -z "$settled" ] && settled="$kib"
            [ "$kib" -gt "$peak" ] && peak="$kib"
        fi
        next_sample=$((now + 10))
    fi
done

grep -qE 'libGL|libEGL|libvulkan|_dri\.so|libgallium|libLLVM' "/proc/$pid/maps" 2>/dev/null &&
    fail "a GPU driver is mapped"
if [ -n "$settled" ] && [ $((peak - settled)) -gt 2048 ]; then
    fail "resident memory grew from $settled KiB to $peak KiB"
fi
xdotool windowfocus --sync "$win" 2>/dev/null
tap Escape
await_exit "$pid" "Escape did not end the game"
[ "$code" -eq 0 ] || fail "Escape: exit code $code"
pid=""
echo "$minutes minutes in the window: resident $settled KiB after the first minute, $peak KiB at most after"
if [ "$failures" -eq 0 ]; then echo "window soak passed"; else cat "$work/game.err"; fi
[ "$failures" -eq 0 ]
