#!/usr/bin/env bash
# Every output given as a named pipe: with a reader, the reader gets what the same run writes
# to a file; with none yet, the run waits for one as the shell's `>` would, and a session's
# SIGTERM still ends it, by that signal, with one line naming the file.
# Usage: output_pipe_test.sh BUILD_DIR GOLDEN_DIR
. "$(dirname "$0")/../e2e/lib.sh"
build="$(cd "$1" && pwd)"; golden="$(cd "$2" && pwd)"
headless="$build/perumia-headless"

cd "$work"
"$headless" --script "$golden/play.script" --start-ms 777777 --frames 200 --record short.replay || fail "the recording run"
for who in runner game; do
    for option in --log --record --audio --shot; do
        [ "$who" = game ] && { [ "$option" = --audio ] || [ "$option" = --shot ]; } && continue  # the window writes neither
        name="$who$option"
        if [ "$who" = runner ]; then
            run=("$headless" --replay short.replay)
        else
            run=(env SDL_VIDEODRIVER=dummy XDG_RUNTIME_DIR="$work" "$build/perumia" --replay short.replay)
        fi
        value() { [ "$option" = --shot ] && echo "100:$1" || echo "$1"; }
        "${run[@]}" "$option" "$(value "$name.file")" >/dev/null 2>/dev/null || fail "$name: the run into a file"
        rm -f pipe && mkfifo pipe
        cat pipe >"$name.read" &
        reader=$!
        "${run[@]}" "$option" "$(value pipe)" >/dev/null 2>"$name.err" || fail "$name: the run into a read pipe: $(cat "$name.err")"
        wait "$reader"
        cmp -s "$name.file" "$name.read" || fail "$name: the reader got other bytes than the file"
        # No reader: waited for, until SIGTERM.
        rm -f pipe && mkfifo pipe
        "${run[@]}" "$option" "$(value pipe)" >/dev/null 2>"$name.err" &
        game=$!
        sleep 1
        kill -0 "$game" 2>/dev/null || fail "$name: did not wait for a reader: $(cat "$name.err")"
        kill -TERM "$game"
        await_exit "$game" "$name: SIGTERM did not end the wait for a reader"
        grep -v '^perumia: no sound' "$name.err" >said
        [ "$code" -eq 143 ] || fail "$name: exit $code, not 143: $(cat "$name.err")"
        [ "$(wc -l <said)" -eq 1 ] && grep -q "cannot write .*pipe" said || fail "$name: said $(cat "$name.err")"
        ls | grep -q '\.part$' && fail "$name: a part file was left"
    done
done

[ "$failures" -eq 0 ] && echo "output-pipe test passed"
[ "$failures" -eq 0 ]
