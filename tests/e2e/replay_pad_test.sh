#!/usr/bin/env bash
# A game played with a pad in the real window under Xvfb (a virtual pad from SDL, played by
# pad_player), recorded with its log: the replay holds a pad reading only where the pad
# changed; replayed headless it logs the same, line for line; watched in the window while the
# pad plays again, it logs the same too: the pad steers nothing.
# Usage: replay_pad_test.sh BUILD_DIR PAD_PLAYER
. "$(dirname "$0")/lib.sh"
build="$1"
player="$2"
headless="$build/perumia-headless"

start_xvfb 1024x768x24
start_sound_card /dev/null

# Runs pad_player with OPTIONS... in a window it gives the focus; leaves its exit code in `code`.
play() {
    "$player" "$build" "$@" 2>"$work/player.err" &
    local pid=$!
    local win
    win="$(find_window "$pid" 'ぺるみあ')"
    [ -n "$win" ] || { fail "no window: $(cat "$work/player.err")"; kill "$pid"; code=1; return; }
    xdotool windowfocus --sync "$win"
    timeout 30 tail --pid="$pid" -f /dev/null
    kill -0 "$pid" 2>/dev/null && { fail "the game did not end"; kill "$pid"; }
    wait "$pid"; code=$?
}

play --record "$work/pad.replay" --log "$work/pad.jsonl"
[ "$code" -eq 0 ] || fail "the recorded game exited $code: $(cat "$work/player.err")"
check_pad_walk "$work/pad.jsonl"
# A pad reading where the pad changed, and nowhere else.
[ "$(grep -o ' P[^ ]*' "$work/pad.replay" | tr -d ' ' | tr '\n' ' ')" = "P+u P-u P+s P-s Px-32768 Px0 " ] \
    || fail "the pad readings are not the pad's six changes: $(grep -o ' P[^ ]*' "$work/pad.replay" | tr '\n' ' ')"
[ "$(grep -c ' P' "$work/pad.replay")" -eq 6 ] || fail "pad readings on more lines than the pad changed on"

"$headless" --replay "$work/pad.replay" --log "$work/headless.jsonl" 2>"$work/headless.err" \
    || fail "the headless replay failed: $(cat "$work/headless.err")"
cmp "$work/pad.jsonl" "$work/headless.jsonl" || fail "the headless replay logs another game"

play --replay "$work/pad.replay" --log "$work/watch.jsonl"
[ "$code" -eq 0 ] || fail "the watched replay exited $code: $(cat "$work/player.err")"
cmp "$work/pad.jsonl" "$work/watch.jsonl" || fail "the pad steered the watched replay"

if [ "$failures" -eq 0 ]; then echo "pad replay test passed"; fi
[ "$failures" -eq 0 ]
