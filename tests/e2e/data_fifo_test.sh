#!/usr/bin/env bash
# A pipe in place of a file of the game's data (a sound, the music, a picture, the key names),
# in a copy of the game's folder: the game opens it without waiting, refuses it in one line
# naming it, shows its window and plays on, and Escape ends it with 0.
# Usage: data_fifo_test.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
build="$1"

start_xvfb 1024x768x24
start_sound_card /dev/null

for file in data/hit.wav data/bgm.ogg data/chara.bmp data/commons/diktochar.txt; do
    rm -rf "$work/game"
    mkdir "$work/game"
    cp "$build/perumia" "$work/game/"
    cp -r "$build/data" "$work/game/"
    rm "$work/game/$file"
    mkfifo "$work/game/$file"
    "$work/game/perumia" 2>"$work/game.err" &
    pid=$!
    win="$(find_window "$pid" 'ぺるみあ')" || { fail "$file: no window: $(cat "$work/game.err")"; kill -9 "$pid"; continue; }
    xdotool windowfocus --sync "$win"
    sleep 0.5
    xdotool keydown Escape
    await_exit "$pid" "$file: Escape did not end the game"
    xdotool keyup Escape
    [ "$code" -eq 0 ] || fail "$file: exit $code"
    [ "$(wc -l <"$work/game.err")" -eq 1 ] && grep -q "^perumia: cannot load the .* $file (not a regular file)" "$work/game.err" \
        || fail "$file: the game said $(cat "$work/game.err")"
done

[ "$failures" -eq 0 ] && echo "data-FIFO test passed"
[ "$failures" -eq 0 ]
