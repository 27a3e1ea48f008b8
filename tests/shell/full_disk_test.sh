#!/usr/bin/env bash
# Every output on a full disk: the device that is always full (/dev/full), and a file that may
# grow no larger than a few blocks (the shell's file-size limit, a full disk as a regular
# file meets it). The run ends with exit 1 and says in one line which file could not be
# written and why; a file that was there before is left as it was, and nothing is left half
# written beside it but a recording's frames, named in that line, which --replay-cut plays.
# Then the rename that ends a file written whole failing (a folder put in the file's place
# while the game plays): the line names the file, the reason and where the whole recording and
# log are kept. And a run that ends whole puts its files in the place of those that were there.
# Usage: full_disk_test.sh BUILD_DIR GOLDEN_DIR
. "$(dirname "$0")/../e2e/lib.sh"
build="$(cd "$1" && pwd)"; golden="$(cd "$2" && pwd)"
headless="$build/perumia-headless"

cd "$work"
"$headless" --script "$golden/play.script" --start-ms 777777 --frames 200 --record short.replay || fail "the recording run"
# output : where it goes
for case in "--log:/dev/full" "--record:/dev/full" "--audio:/dev/full" "--shot:/dev/full" \
            "--log:kept.out" "--record:kept.out" "--audio:kept.out" "--shot:kept.out"; do
    option="${case%%:*}" target="${case#*:}"
    value="$target"; [ "$option" = --shot ] && value="100:$target"
    for who in runner game; do
        printf 'kept\n' >kept.out
        if [ "$who" = runner ]; then
            run=("$headless" --replay short.replay "$option" "$value")
        elif [ "$target" = /dev/full ] && { [ "$option" = --log ] || [ "$option" = --record ]; }; then
            # (Not under the size limit: the window's own libraries trip over it first.)
            run=(env SDL_VIDEODRIVER=dummy XDG_RUNTIME_DIR="$work" "$build/perumia" --replay short.replay "$option" "$value")
        else
            continue  # the window writes no sound file and no shots
        fi
        if [ "$who" = game ]; then
            "${run[@]}" >/dev/null 2>err; code=$?
        else
            # A file grows to 1 KiB at most, and the limit's signal is ignored: the write fails.
            (ulimit -f 2; trap '' XFSZ; exec "${run[@]}") >/dev/null 2>err; code=$?
        fi
        grep -v '^perumia: no sound' err >said
        [ "$code" -eq 1 ] || fail "$who $option $target: exit $code"
        [ "$(wc -l <said)" -eq 1 ] && grep -q "cannot write .*${target##*/}.*(\(No space left on device\|File too large\))" said \
            || fail "$who $option $target: said $(cat err)"
        [ "$target" = kept.out ] && [ "$(cat kept.out)" != kept ] && fail "$who $option: the file that was there was changed"
        parts="$(ls | grep '\.part$')"
        if [ "$target" = kept.out ] && [ "$option" = --record ]; then
            # What was recorded before the disk filled, kept and named, plays to its last frame.
            [ "$(echo "$parts" | wc -w)" -eq 1 ] && grep -q "kept in .*/$parts\$" said \
                && "$headless" --replay-cut "$parts" >/dev/null 2>&1 \
                || fail "$who $option: the recording cut short is not kept to play: $parts, said $(cat err)"
        else
            [ -n "$parts" ] && fail "$who $option $target: a part file was left: $parts"
        fi
        rm -f -- $parts
    done
done

# A folder put in the place of the log and the recording while the game plays (SDL's dummy
# video driver), then the game ended as a session ends it: neither can take its file's place,
# each is kept whole beside it and named, and the recording kept replays.
mkdir game && cd game
env SDL_VIDEODRIVER=dummy XDG_RUNTIME_DIR="$work" "$build/perumia" --record r.replay --log l.jsonl 2>err &
game=$!
for _ in $(seq 400); do [ "$(ls | grep -c '\.part$')" -eq 2 ] && break; sleep 0.05; done
sleep 1
mkdir -p r.replay/in l.jsonl/in
kill -TERM "$game"; wait "$game"; code=$?
[ "$code" -eq 143 ] || fail "unplaced: exit $code"
grep -v '^perumia: no sound' err >said
kept_replay="$(ls r.replay.??????.part 2>/dev/null)" kept_log="$(ls l.jsonl.??????.part 2>/dev/null)"
[ "$(wc -l <said)" -eq 2 ] \
    && grep -q "cannot write the replay r.replay whole (Is a directory); what was recorded is kept in .*/$kept_replay\$" said \
    && grep -q "cannot write the log .*/l.jsonl whole (Is a directory); it is kept in .*/$kept_log\$" said \
    || fail "unplaced: said $(cat err)"
[ -n "$kept_replay" ] && "$headless" --replay "$kept_replay" --log replayed.jsonl 2>/dev/null \
    && cmp -s replayed.jsonl "$kept_log" || fail "unplaced: the kept recording does not replay to the kept log"
[ "$(ls r.replay l.jsonl)" = "$(printf 'l.jsonl:\nin\n\nr.replay:\nin')" ] || fail "unplaced: the folders were changed"
cd ..

# Ended whole, each output takes the place of the file that was there, nothing left beside it.
for option in --log --record --audio --shot; do
    value=kept.out; [ "$option" = --shot ] && value=100:kept.out
    printf 'kept\n' >kept.out
    "$headless" --replay short.replay "$option" "$value" 2>err || fail "replaced $option: $(cat err)"
    [ "$(head -c 5 kept.out)" != kept ] && [ "$(wc -c <kept.out)" -gt 100 ] || fail "replaced $option: kept.out not written"
    ls | grep -q '\.part$' && fail "replaced $option: a part file was left"
done

[ "$failures" -eq 0 ] && echo "full-disk test passed"
[ "$failures" -eq 0 ]
