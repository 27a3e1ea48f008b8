#!/usr/bin/env bash
# Every output on a full disk: the device that is always full (/dev/full), and a file that may
# grow no larger than a few blocks (the shell's file-size limit, a full disk as a regular
# file meets it). The run ends with exit 1 and says in one line which file could not be
# written and why; a file that was there before is left as it was, and nothing is left half
# written beside it.
# Usage: full_disk_test.sh BUILD_DIR GOLDEN_DIR
set -u
build="$(cd "$1" && pwd)"; golden="$(cd "$2" && pwd)"
headless="$build/perumia-headless"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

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
        [ "$target" = kept.out ] && [ "$option" != --log ] && [ "$option" != --record ] \
            && [ "$(cat kept.out)" != kept ] && fail "$who $option: the file that was there was changed"
        ls | grep -q '\.part-' && fail "$who $option $target: a part file was left"
    done
done

[ "$failures" -eq 0 ] && echo "full-disk test passed"
[ "$failures" -eq 0 ]
