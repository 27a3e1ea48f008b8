#!/usr/bin/env bash
# A recorded game in its window ended from outside, as a session ends it: SIGTERM, SIGINT and
# SIGHUP end it as closing the window does (the program then ends by that signal), and so does
# the display's connection going (the window killed); each recording ends whole, takes the
# place of the file of its name that was there before, and replays headless to the log the
# game wrote, which has taken its file's place too. While the game plays, both are written
# beside their files (FILE.XXXXXX.part) and the files that were there are untouched. Killed
# outright (SIGKILL), the game leaves the files that were there as they were, and beside them
# a recording that holds its frames up to half a second before, refused as cut short by
# --replay and played to its last whole frame by --replay-cut, which still refuses a damaged
# one.
# Usage: end_signals_test.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
build="$1"
game="$build/perumia"
headless="$build/perumia-headless"

start_xvfb 800x600x24
start_sound_card /dev/null

# how the game is ended : the exit status it must end with
for case in TERM:143 INT:130 HUP:129 windowkill:1 KILL:137; do
    how="${case%%:*}" want="${case#*:}"
    replay="$work/$how.replay" log="$work/$how.jsonl"
    printf 'an older game\n' >"$replay"
    printf 'an older log\n' >"$log"
    "$game" --record "$replay" --log "$log" 2>"$work/$how.err" &
    pid=$!
    win="$(find_window "$pid" 'ぺるみあ')" || { fail "$how: no window"; cat "$work/$how.err"; continue; }
    logging="$(part_of "$log")" && recording="$(part_of "$replay")" \
        || { fail "$how: no log and recording beside their files: $(ls "$work")"; kill -9 "$pid"; continue; }
    await_lines "$logging" 120 || { fail "$how: the game logged no 120 frames"; kill -9 "$pid"; continue; }
    # Frames reach the recording as the game goes, not only at its end.
    frames=$(($(wc -l <"$recording") - 1))  # whole lines after the first, each ended by a frame
    logged=$(wc -l <"$logging")
    [ "$frames" -ge $((logged - 60)) ] || fail "$how: $logged frames logged but $frames recorded"
    [ "$(cat "$replay") $(cat "$log")" = "an older game an older log" ] || fail "$how: the files were touched in play"
    if [ "$how" = windowkill ]; then xdotool windowkill "$win"; else kill -s "$how" "$pid"; fi
    await_exit "$pid" "$how: the game did not end"
    [ "$code" -eq "$want" ] || fail "$how: exit status $code, not $want: $(cat "$work/$how.err")"
    if [ "$how" = KILL ]; then
        [ "$(cat "$replay") $(cat "$log")" = "an older game an older log" ] || fail "KILL: the files that were there changed"
        [ -s "$recording" ] && [ -s "$logging" ] || fail "KILL: the recording and the log were not left beside their files"
        "$headless" --replay "$recording" 2>"$work/refused.err"; code=$?
        [ "$code" -eq 2 ] && grep -q "cut short" "$work/refused.err" \
            || fail "KILL: --replay took a cut recording: exit $code, $(cat "$work/refused.err")"
        # Played again into a new recording of the old name: the part file it plays is not
        # that recording's own, and is left as it is.
        before="$(md5sum <"$recording")"
        "$headless" --replay-cut "$recording" --log "$work/cut.jsonl" --record "$replay" 2>"$work/cut.err" \
            || fail "KILL: --replay-cut failed: $(cat "$work/cut.err")"
        [ "$(md5sum <"$recording")" = "$before" ] || fail "KILL: playing the part file changed it"
        "$headless" --replay "$replay" --log "$work/again.jsonl" 2>/dev/null && cmp -s "$work/cut.jsonl" "$work/again.jsonl" \
            || fail "KILL: the recording of the cut game does not replay to its log"
        frames=$(($(wc -l <"$recording") - 1))
        grep -q "was cut short: it plays its $frames whole frames" "$work/cut.err" \
            || fail "KILL: --replay-cut said: $(cat "$work/cut.err")"
        # Its frames are the game's; the frame it runs out in ends the run.
        played=$(($(wc -l <"$work/cut.jsonl") - 1))
        [ "$played" -ge $((frames - 2)) ] && cmp -s <(head -n "$played" "$work/cut.jsonl") <(head -n "$played" "$logging") \
            || fail "KILL: the cut recording plays another game than the one logged"
        # Damaged, not cut: a clock step turned into a letter, in the middle.
        sed '50s/^[0-9]*/x/' "$recording" >"$work/damaged.replay"
        "$headless" --replay-cut "$work/damaged.replay" 2>"$work/damaged.err"; code=$?
        [ "$code" -eq 2 ] && grep -q "line 50: " "$work/damaged.err" \
            || fail "KILL: a damaged recording was played: exit $code, $(cat "$work/damaged.err")"
        continue
    fi
    [ -e "$recording" ] || [ -e "$logging" ] && fail "$how: a file was left beside the recording or the log"
    tail -n 1 "$replay" | grep -q "^end " || fail "$how: the recording has no end line"
    "$headless" --replay "$replay" --log "$work/again.jsonl" 2>"$work/again.err" \
        || fail "$how: the recording does not replay: $(cat "$work/again.err")"
    # The display lost mid-frame, the replay runs out in the frame the game never finished.
    [ "$(wc -l <"$log")" -ge 120 ] && cmp -s "$log" <(head -n "$(wc -l <"$log")" "$work/again.jsonl") \
        || fail "$how: the recording replays to another log"
done

[ "$failures" -eq 0 ] && echo "end-signals test passed"
[ "$failures" -eq 0 ]
