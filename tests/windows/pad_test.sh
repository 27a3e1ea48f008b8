#!/usr/bin/env bash
# A game played with a pad in the Windows window under Wine: SDL's virtual pad, plugged in by
# pad_player (tests/e2e/pad_player.cpp, built for Windows) once the game runs, walks the player
# up onto the top belt, turns it with the south button and walks left with the stick, as in the
# Linux window's pad test. (A pad of the machine's own, through uinput and Wine's input layer,
# needs /dev/uinput, which this machine may not have.)
# Usage: pad_test.sh WINE_SH PREFIX PAD_PLAYER_EXE GAME_FOLDER
. "$(dirname "$0")/../e2e/lib.sh"
wine_sh="$1" prefix="$2" player="$3" folder="$4"
use_wine_screen

# Started this way, not through a function, the player's process is the one started (wine.sh
# and wine each take the place of the one before), so that its pid is the one its window carries.
bash "$wine_sh" "$prefix" run "$player" "$(windows_name "$folder")" --log "$(windows_name "$work")\\pad.jsonl" \
    2>"$work/player.err" &
pid=$!
win="$(find_window "$pid" 'ぺるみあ')"
if [ -z "$win" ]; then
    fail "no window: $(cat "$work/player.err")"
else
    # The pad plays once the window has the keyboard.
    xdotool windowfocus --sync "$win"
    timeout 60 tail --pid="$pid" -f /dev/null
    kill -0 "$pid" 2>/dev/null && { fail "the game did not end"; kill "$pid"; }
fi
wait "$pid"; code=$?
[ "$code" -eq 0 ] || fail "the game exited $code: $(cat "$work/player.err")"
check_pad_walk "$work/pad.jsonl"
[ "$failures" -eq 0 ] && echo "Windows pad test passed"
[ "$failures" -eq 0 ]
