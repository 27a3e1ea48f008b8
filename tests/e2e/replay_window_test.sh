#!/usr/bin/env bash
# A game played in the real window under Xvfb with keys sent by xdotool, recorded with its
# log; replayed headless it logs the same, line for line; replayed in the window it shows the
# very frames the headless replay draws, whatever keys the viewer presses; Escape leaves it.
# Usage: replay_window_test.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
build="$1"
game="$build/perumia"
headless="$build/perumia-headless"

# The shots wait for the game's log (await_lines), not for the clock, so that a busy machine
# shoots the same frames. While a game runs its log is written beside the file (part_of).

start_xvfb 1024x768x24
start_sound_card /dev/null

# --- a player's game: walk up to the top belt, reverse it, walk to the left one, reverse it,
# give up, leave ---
"$game" --record "$work/game.replay" --log "$work/game.jsonl" 2>"$work/game.err" &
pid=$!
win="$(find_window "$pid" 'ぺるみあ')"
[ -n "$win" ] || { fail "no window to play in"; cat "$work/game.err"; exit 1; }
# A second copy started by mistake with the same file spoils nothing: it says the game runs
# already, and nothing of the replay it was to show.
"$game" --record "$work/game.replay" --replay "$(dirname "$0")/../golden/window.replay" \
    >/dev/null 2>"$work/second.err" &
second=$!
answer_box "$second" "$work/box.png" || fail "the second copy showed no message box"
await_exit "$second" "the second copy did not end"
grep -q "多重起動ですよ！" "$work/second.err" || fail "the second copy did not say the game runs already"
grep -q "replay" "$work/second.err" && fail "the second copy spoke of the replay: $(cat "$work/second.err")"
playing="$(part_of "$work/game.jsonl")" || { fail "the game writes no log"; exit 1; }
# Holds KEYS until the player, as the game's log tells, stands where TEST (an awk test of x and
# y) holds: a walk timed by the clock ends short of the belt when a busy machine drops frames.
walk_until() {
    local test="$1" at="" _
    shift
    for k in "$@"; do xdotool keydown "$k"; done
    for _ in $(seq 100); do
        at="$(tail -n 1 "$playing" | sed -n 's/.*"player":{"x":\([-0-9.]*\),"y":\([-0-9.]*\),.*/\1 \2/p')"
        [ -n "$at" ] && awk "{exit !($test)}" <<<"$at" && break
        sleep 0.05
    done
    for k in "$@"; do xdotool keyup "$k"; done
    echo "walked with $* to ${at:-nowhere}"
}
# Holds KEY until the game's last log line matches PATTERN: the game reads the keys once a
# frame, so a short tap can fall between two frames of a busy machine and do nothing.
hold_until() {  # KEY PATTERN
    local _
    xdotool keydown "$1"
    for _ in $(seq 100); do tail -n 1 "$playing" | grep -q "$2" && break; sleep 0.05; done
    xdotool keyup "$1"
    sleep 0.2
}
reversed='"belts":\[[-0-9,]*-1'
xdotool windowfocus --sync "$win"
sleep 0.5
walk_until '$2 <= 168' Up            # onto the top belt (y 160, the player reaches it within 20)
sleep 0.3
hold_until z "$reversed"; hold_until z '"belts":\[1,1,1,1\]'
walk_until '$2 >= 260' Left Down     # onto the left belt (200, 260)
sleep 0.3
hold_until z "$reversed"
sleep 0.6
hold_until o '"gameOver":1'
sleep 0.6
xdotool keydown Escape
await_exit "$pid" "Escape did not end the recorded game"
xdotool keyup Escape
[ "$code" -eq 0 ] || fail "the recorded game exited $code"
[ -e "$playing" ] && fail "the log was left beside its file"

# The keys reached the game: the player walked, a belt turned, the game was given up.
grep -q '"belts":\[1,1,1,1\]' "$work/game.jsonl" || fail "no belts in the log"
grep -q '"belts":\[\(1,\)*-1' "$work/game.jsonl" || fail "no belt was reversed"
grep -q '"gameOver":1' "$work/game.jsonl" || fail "O did not end the game"
grep -vq '"player":{"x":320,"y":240' "$work/game.jsonl" || fail "the player never moved"
head -1 "$work/game.replay" | grep -qx 'perumia-replay 1' || fail "the replay has no format line"
frames=$(($(wc -l <"$work/game.replay") - 3))
[ "$frames" -eq "$(($(wc -l <"$work/game.jsonl") + 1))" ] || fail "not one replay line per frame"
echo "recorded $frames frames in $(wc -c <"$work/game.replay") bytes"

# --- the same game headless: the same log, line for line ---
"$headless" --replay "$work/game.replay" --log "$work/headless.jsonl" 2>"$work/headless.err" \
    || fail "the headless replay failed: $(cat "$work/headless.err")"
cmp "$work/game.jsonl" "$work/headless.jsonl" || { fail "the headless replay logs another game"; \
    diff "$work/game.jsonl" "$work/headless.jsonl" | head -6; }

# --- the same game in the window: the frames the headless replay draws, whatever the viewer
# presses ---
# The window's log says which frame is on the screen: a shot lies between the frames logged
# before and after it. Takes a screenshot and the frame numbers around it.
shoot() {
    local before after
    before=$(wc -l <"$watching")
    import -window root -crop 640x480+160+120 +repage "$work/window_$1.png"
    after=$(wc -l <"$watching")
    echo "$1 $((before - 1)) $((after + 3))" >>"$work/shots"
}
"$game" --replay "$work/game.replay" --log "$work/watch.jsonl" 2>"$work/watch.err" &
pid=$!
win="$(find_window "$pid" 'ぺるみあ')"
[ -n "$win" ] || { fail "no window to watch in"; cat "$work/watch.err"; exit 1; }
xdotool windowfocus --sync "$win"
watching="$(part_of "$work/watch.jsonl")" || fail "the watched replay writes no log"
: >"$work/shots"
# Four shots spread over the game, the last well before its end.
await_lines "$watching" 20; shoot 1
xdotool keydown Right   # not the player's key
await_lines "$watching" $((frames / 4)); shoot 2; xdotool keyup Right
tap z; await_lines "$watching" $((frames / 2)); shoot 3
tap o; await_lines "$watching" $((frames * 3 / 4)); shoot 4
await_exit "$pid" "the watched replay did not end with the recorded Escape" 
[ "$code" -eq 0 ] || fail "the watched replay exited $code: $(cat "$work/watch.err")"
cmp -s "$work/game.jsonl" "$work/watch.jsonl" || fail "the watched replay logs another game"

shots=()
while read -r n first last; do
    [ "$first" -ge 1 ] || first=1
    [ "$last" -le "$frames" ] || last=$frames   # none past the end: a shot of it fails
    for f in $(seq "$first" "$last"); do shots+=(--shot "$f:$work/frame_$f.png"); done
done <"$work/shots"
"$headless" --replay "$work/game.replay" "${shots[@]}" || fail "headless shots"
while read -r n first last; do
    found=""
    for f in $(seq "$first" "$last"); do
        [ -f "$work/frame_$f.png" ] || continue
        cmp -s <(convert "$work/window_$n.png" rgb:-) <(convert "$work/frame_$f.png" rgb:-) && { found=$f; break; }
    done
    [ -n "$found" ] && echo "screenshot $n is frame $found" || fail "screenshot $n is none of the headless frames $first to $last"
done <"$work/shots"

# --- Escape leaves a replay early; what it showed was the game's beginning ---
"$game" --replay "$work/game.replay" --log "$work/left.jsonl" 2>"$work/left.err" &
pid=$!
win="$(find_window "$pid" 'ぺるみあ')"
if [ -n "$win" ]; then
    xdotool windowfocus --sync "$win"
    await_lines "$(part_of "$work/left.jsonl")" 10
    tap Escape
    await_exit "$pid" "Escape did not leave the replay"
    [ "$code" -eq 0 ] || fail "leaving the replay: exit code $code"
    lines=$(wc -l <"$work/left.jsonl")
    [ "$lines" -gt 0 ] && [ "$lines" -lt $((frames - 30)) ] || fail "Escape left after $lines of $frames frames"
    cmp -s "$work/left.jsonl" <(head -"$lines" "$work/game.jsonl") || fail "the replay left early was another game"
else
    fail "no window the third time"
fi

if [ "$failures" -eq 0 ]; then echo "window replay test passed"; else cat "$work"/*.err; fi
[ "$failures" -eq 0 ]
