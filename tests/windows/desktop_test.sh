#!/usr/bin/env bash
# The Windows game under Wine as a Windows desktop has it (wine.sh start's screen, driven by
# xdotool): on a display scaled to 192 dpi its client area is 1280 x 960 pixels at (320, 240),
# each game pixel a uniform 2 x 2 block; Alt+Enter takes it to fullscreen with the picture
# whole-pixel on black and back to that size; at 144 dpi (150 %) the window is 960 x 720 with
# the picture 1 x in its middle on black; closing it as a window manager does ends the game
# with 0. The .exe alone in a folder draws its text in Windows' own face with no box, and with
# no face at all shows the font box once, not once a frame. --help from a console prints the
# usage; a command-line fault is said on the console, or started from Explorer in a box.
# Usage: desktop_test.sh WINE_SH PREFIX GAME_EXE FIND_WINDOW_EXE CLOSE_WINDOW
. "$(dirname "$0")/../e2e/lib.sh"
wine_sh="$1" prefix="$2" game="$3" find_window_exe="$4" close_window="$5"
use_wine_screen
usage="usage: perumia [--record FILE] [--replay FILE | --replay-cut FILE]
               [--log FILE] [--colour-aid] [FILE]
       perumia --help"
fonts="$prefix/drive_c/windows/Fonts"

# The display's scale (Wine reads it as each program starts), and the Windows face, as they
# were whatever happens.
set_dpi() { wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
restore() {
    set_dpi 96
    [ -f "$work/cour.ttf" ] && mv "$work/cour.ttf" "$fonts/cour.ttf"
    cleanup
}
trap restore EXIT

# The game's client area as the system has it: WxH+X+Y.
client() { game_window_state | head -1 | cut -d' ' -f1; }
# Waits (up to 10 s) for the client area to be GEOMETRY.
await_client() {  # GEOMETRY WHAT
    local now=""
    for _ in $(seq 50); do
        now="$(client)"
        [ "$now" = "$1" ] && return 0
        sleep 0.2
    done
    fail "$2: the client area is $now, not $1"
    return 1
}
# The shot SHOT (WxH+X+Y of the screen) shows the picture at SCALE: every game pixel a uniform
# SCALE x SCALE block, and the picture at 1 x the playfield. The screen is read while the game
# goes on, and Wine puts a frame on it in parts: a shot may hold the top of one frame over the
# bottom of the next, which breaks the blocks of the one row of game pixels where they meet.
# So the blocks may break within one such row, never in two.
check_blocks() {  # SHOT SCALE
    local w h
    read -r w h <<<"$(identify -format '%w %h' "$1")"
    convert "$1" -sample $((w / $2))x$((h / $2)) +repage "$1.small.png"
    convert "$1.small.png" -sample "${w}x$h" +repage "$1.big.png"
    local differ broken
    differ="$(compare -metric AE "$1" "$1.big.png" null: 2>&1)"
    # The screen rows with a pixel off its block, as the game's rows they fall in.
    broken="$(convert "$1" "$1.big.png" -compose difference -composite -colorspace gray -threshold 0 \
        -scale "1x$h!" -threshold 0 txt:- | awk -F'[,:]' -v scale="$2" '/gray\(255\)/ { print int($2 / scale) }' |
        sort -u | wc -l)"
    [ "$broken" -le 1 ] || fail "$1: $differ pixels in $broken rows of game pixels break the ${2} x $2 blocks"
    check_playfield "$1.small.png"
}
# Waits (up to 15 s) for a message box of process PID and says its words, one a line; clicks
# its OK. False when none came.
answer_box() {  # PID
    await_box_of "$1" >/dev/null || return 1
    local inside button
    sleep 0.5
    inside="$(wine_run "$find_window_exe" '#32770' Error | tr -d '\r' | tail -n +2)"
    awk '$2 != "" && $2 != "OK" { $1 = ""; print substr($0, 2) }' <<<"$inside"
    button="$(awk '$2 == "OK" { print $1 }' <<<"$inside")"
    read -r w h x y <<<"$(tr 'x+' '  ' <<<"$button")"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
boxes_of() { xwininfo -root -tree 2>/dev/null | grep '"Error"' | awk '{print $1}' | while read -r b; do
    [ "$(xdotool getwindowpid "$b" 2>/dev/null)" = "$1" ] && echo "$b"; done | wc -l; }
# Starts the game (GAME ARGS...) in the background: its pid in `pid`, its window in `win`.
start_game() {
    bash "$wine_sh" "$prefix" run "$@" 2>>"$work/game.err" &
    pid=$!
    win="$(find_window "$pid" 'ぺるみあ')"
    [ -n "$win" ] || fail "no window of $*"
}

# --- 192 dpi: twice the pixels, every one of the game's a 2 x 2 block ---
set_dpi 192
start_game "$game"
await_client 1280x960+320+240 "at 192 dpi"
focus_game "$win"
sleep 1
import -window root -crop 1280x960+320+240 +repage "$work/192.png"
check_blocks "$work/192.png" 2

# --- Alt+Enter: fullscreen on the 2048 x 1536 screen, 3 x on black; and back ---
xdotool key alt+Return
await_client 2048x1536+0+0 "fullscreen at 192 dpi"
sleep 1
import -window root "$work/full.png"
check_blocks "$(convert "$work/full.png" -crop 1920x1440+64+48 +repage "$work/full-picture.png"; echo "$work/full-picture.png")" 3
for band in 2048x48+0+0 2048x48+0+1488 64x1440+0+48 64x1440+1984+48; do
    [ "$(non_black "$work/full.png" "$band")" -eq 0 ] || fail "fullscreen: the band $band is not black"
done
xdotool key alt+Return
await_client 1280x960+320+240 "back from fullscreen at 192 dpi"
sleep 1
import -window root -crop 1280x960+320+240 +repage "$work/back.png"
check_blocks "$work/back.png" 2

# --- closed as a window manager closes it: exit 0 ---
"$close_window" "$win" || fail "could not ask the window to close"
await_exit "$pid" "WM_DELETE_WINDOW did not end the game"
[ "$code" -eq 0 ] || fail "closed by the window manager: exit code $code"

# --- 144 dpi (150 %): a 960 x 720 window, the picture 1 x in its middle on black ---
set_dpi 144
start_game "$game"
await_client 960x720+240+180 "at 144 dpi"
focus_game "$win"
sleep 1
import -window root -crop 960x720+240+180 +repage "$work/144.png"
check_blocks "$(convert "$work/144.png" -crop 640x480+160+120 +repage "$work/144-picture.png"; echo "$work/144-picture.png")" 1
for band in 960x120+0+0 960x120+0+600 160x480+0+120 160x480+800+120; do
    [ "$(non_black "$work/144.png" "$band")" -eq 0 ] || fail "at 144 dpi: the band $band is not black"
done
tap Escape
await_exit "$pid" "Escape did not end the game at 144 dpi"
set_dpi 96

# --- the .exe alone in a folder: Windows' own face, no box ---
mkdir -p "$work/alone"
cp "$game" "$work/alone/perumia.exe"
start_game "$work/alone/perumia.exe"
sleep 3
[ "$(boxes_of "$pid")" -eq 0 ] || fail "the .exe alone showed a box"
import -window root -crop 640x480+160+120 +repage "$work/alone.png"
[ "$(white_count "$work/alone.png" 120x40+0+0)" -gt 40 ] || fail "the .exe alone drew no counters"
focus_game "$win"
tap Escape
await_exit "$pid" "Escape did not end the .exe alone"
[ "$code" -eq 0 ] || fail "the .exe alone: exit code $code"

# --- and with no face at all: the font box once, the game playing on ---
mv "$fonts/cour.ttf" "$work/cour.ttf"
start_game "$work/alone/perumia.exe"
said="$(answer_box "$pid")" || fail "with no face, no font box came"
[ "$said" = $'[1] [\x01]' ] || fail "the font box says '$said'"
sleep 3
[ "$(boxes_of "$pid")" -eq 0 ] || fail "the font box came again"
kill -0 "$pid" 2>/dev/null || fail "the game did not play on after the font box"
focus_game "$win"
tap Escape
await_exit "$pid" "Escape did not end the game without a face"
mv "$work/cour.ttf" "$fonts/cour.ttf"

# --- from a console: --help prints the usage and ends with 0; a fault is said there ---
out="$(wine_run "$game" --help </dev/null | tr -d '\r')"
code=$?
[ "$out" = "$usage" ] || fail "--help printed '$out'"
# In a console of its own (a terminal, as a command prompt's window), through cmd.
windows_game="$(windows_name "$game")"
out="$(script -qec "bash '$wine_sh' '$prefix' run cmd /c '$windows_game' --help" /dev/null </dev/null |
       tr -d '\r' | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g')"
while IFS= read -r line; do
    grep -qxF -- "$line" <<<"$out" || fail "--help in a console printed '$out'"
done <<<"$usage"
err="$(wine_run "$game" --record 2>&1 >/dev/null </dev/null | tr -d '\r')"
[ "$err" = "perumia: --record needs a file (perumia --help says the options)" ] || fail "a command-line fault said '$err'"

# --- started from Explorer (the shell's start, no console): the fault in a box, exit 2 ---
bash "$wine_sh" "$prefix" run start /wait /unix "$game" --replay nosuch.replay </dev/null >/dev/null 2>&1 &
starter=$!
if box_pid="$(await_box_pid)"; then
    said="$(answer_box "$box_pid")"
    [ "$said" = "perumia: nosuch.replay: cannot be read" ] || fail "the box from Explorer says '$said'"
else
    fail "started from Explorer, a replay that cannot be read showed no box"
fi
await_exit "$starter" "the game started from Explorer did not end"
[ "$code" -eq 2 ] || fail "started from Explorer with a missing replay: exit code $code"

if [ "$failures" -eq 0 ]; then echo "Windows desktop test passed"; else cat "$work/game.err"; fi
[ "$failures" -eq 0 ]
