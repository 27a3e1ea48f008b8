#!/usr/bin/env bash
# One file given twice where the run writes it: as something it reads and something it writes,
# or as two things it writes, however it is spelt (a hard link, ./, a folder and back). The
# runner and the game refuse it with exit 2 and one line before they open anything, and every
# file is left as it was. A second copy of the game, refused because one runs, touches none of
# its files either, not even the running copy's log.
# Usage: same_files_test.sh BUILD_DIR GOLDEN_DIR
. "$(dirname "$0")/../e2e/lib.sh"
build="$(cd "$1" && pwd)"; golden="$(cd "$2" && pwd)"
headless="$build/perumia-headless"
game="$build/perumia"
first=""

mkdir "$work/sub"
"$headless" --script "$golden/play.script" --start-ms 777777 --frames 300 --record "$work/game.replay" \
    --log "$work/game.jsonl" || fail "the recording run"
cp "$golden/play.script" "$work/game.script"
ln "$work/game.replay" "$work/linked.replay"
cd "$work"
# what runs : its arguments (R is the replay, S the script, L the log; N a file not there yet)
for case in \
    "runner:--replay R --log R" \
    "runner:--script S --record S" \
    "runner:--script S --frames 10 --audio sub/../S" \
    "runner:--replay R --shot 5:./R" \
    "runner:--replay linked.replay --record R" \
    "runner:--log L --record L" \
    "runner:--script S --frames 10 --log N --record ./N" \
    "runner:--script S --frames 10 --shot 3:N --shot 7:sub/../N" \
    "game:--replay R --log R" \
    "game:--replay R --record sub/../R" \
    "game:--log N --record N"; do
    who="${case%%:*}" args="${case#*:}"
    args="${args//R/game.replay}"; args="${args//S/game.script}"; args="${args//L/game.jsonl}"; args="${args//N/new.out}"
    before="$(md5sum game.replay game.script game.jsonl)"
    # The game needs no display for this: it refuses before it looks for one.
    if [ "$who" = runner ]; then
        # shellcheck disable=SC2086
        "$headless" $args >/dev/null 2>"$work/err"; code=$?
    else
        # shellcheck disable=SC2086
        env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" "$game" $args 2>"$work/err"; code=$?
    fi
    [ "$code" -eq 2 ] || fail "$who $args: exit $code"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "name the same file" "$work/err" \
        || fail "$who $args: said $(cat "$work/err")"
    [ "$(md5sum game.replay game.script game.jsonl)" = "$before" ] || fail "$who $args: a file was changed"
    [ -e new.out ] && { fail "$who $args: a file was made"; rm -f new.out; }
    ls | grep -q '\.part$' && fail "$who $args: a temporary file was left"
done
# Two outputs on one device are no conflict.
"$headless" --script game.script --frames 10 --log /dev/null --record /dev/null --audio /dev/null \
    || fail "/dev/null twice was refused"

# A second copy of the game while one runs (SDL's dummy video driver): refused, it leaves its
# log and its recording as they were, and the running copy's log goes on whole. So too where
# no lock file can be made: the runtime folder missing, or a folder in the lock file's place.
for lock in file missing folder; do
    runtime="$work/runtime-$lock"
    [ "$lock" = missing ] || mkdir "$runtime"
    [ "$lock" = folder ] && mkdir "$runtime/marune_project.lock"
    export XDG_RUNTIME_DIR="$runtime"
    rm -f "$work/first.jsonl"
    SDL_VIDEODRIVER=dummy "$game" --log "$work/first.jsonl" 2>/dev/null &
    first=$!
    # Its log is written beside its file while it plays.
    running=""
    for _ in $(seq 200); do
        running="$(ls "$work"/first.jsonl.??????.part 2>/dev/null)"
        [ -n "$running" ] && [ "$(wc -l <"$running")" -ge 30 ] && break
        sleep 0.05
    done
    [ -n "$running" ] || fail "$lock lock: the running copy writes no log"
    printf 'kept\n' >"$work/keep.jsonl"
    printf 'kept\n' >"$work/keep.replay"
    for args in "--log $work/keep.jsonl --record $work/keep.replay" "--log $work/first.jsonl"; do
        # shellcheck disable=SC2086
        SDL_VIDEODRIVER=dummy timeout 20 "$game" $args >/dev/null 2>"$work/second.err"; code=$?
        [ "$code" -eq 0 ] && grep -q "多重起動ですよ！" "$work/second.err" \
            || fail "$lock lock: second copy $args: exit $code, $(cat "$work/second.err")"
    done
    [ "$(cat "$work/keep.jsonl") $(cat "$work/keep.replay")" = "kept kept" ] || fail "$lock lock: the second copy changed its files"
    kill -TERM "$first"; wait "$first"
    [ -e "$running" ] && fail "$lock lock: the running copy's log was left beside its file"
    tr -d '\0' <"$work/first.jsonl" | cmp -s - "$work/first.jsonl" || fail "$lock lock: the running copy's log holds zero bytes"
    [ "$(head -c 10 "$work/first.jsonl")" = '{"frame":2' ] || fail "$lock lock: the running copy's log lost its start"
done

[ "$failures" -eq 0 ] && echo "same-files test passed"
[ "$failures" -eq 0 ]
