#!/usr/bin/env bash
# The real game in a real window under Xvfb, driven by XTEST key presses through xdotool, its
# sound played through ALSA into a file.
# Usage: window_test.sh BUILD_DIR CLOSE_WINDOW_TOOL BOX_TEXT_TOOL
. "$(dirname "$0")/lib.sh"
build="$1"
close_window="$2"
box_text="$3"
game="$build/perumia"

start_xvfb 1024x768x24
start_sound_card "$work/sound.raw"

# The byte offset of the first frame of raw 16-bit stereo in FILE, from byte FROM on, that is not
# silence.
first_sound() {  # FILE FROM
    od -An -v -tx4 -w4 -j "$2" "$1" | awk -v from="$2" '$1 != "00000000" { print from + 4 * (NR - 1); exit }'
}

# --- starts with no display end at once and leave the next start free to play ---
free=1000
while grep -q "/tmp/.X11-unix/X$free\$" /proc/net/unix || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
for display in "" ":$free"; do
    if [ -z "$display" ]; then display_env=(-u DISPLAY); else display_env=("DISPLAY=$display"); fi
    env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY "${display_env[@]}" timeout 10 "$game" 2>"$work/nodisplay.err"
    code=$?
    [ "$code" -eq 255 ] && grep -q "cannot open a window" "$work/nodisplay.err" ||
        fail "with DISPLAY '${display:-unset}' the game exited $code: $(cat "$work/nodisplay.err")"
done

# --- a game: geometry, counters, belts, player, keys, the banner, Escape ---
"$game" 2>"$work/first.err" &
first=$!
win="$(find_window "$first" 'ぺるみあ')"
[ -n "$win" ] || { fail "no window with the game's caption"; exit 1; }
check_window_place "$win"
check_icon "$win" "$build/data/perumia.png" 1026
xdotool windowfocus --sync "$win"
sleep 1
import -window root -crop 640x480+160+120 +repage "$work/start.png"
check_playfield "$work/start.png"

check_walk "$work/start.png" "$work/walked.png"

# A second copy refuses to start with its message in a box, and leaves the first running.
"$game" >"$work/second.out" 2>"$work/second.err" &
second=$!
message="多重起動ですよ！"
answer_box "$second" "$work/box.png" || fail "the second copy showed no message box"
await_exit "$second" "the second copy did not end"
[ "$code" -eq 0 ] || fail "second copy exited $code"
grep -q "$message" "$work/second.err" || fail "second copy did not say it is already running"
kill -0 "$first" 2>/dev/null || fail "the first copy did not survive the second"
# The box's message, above its button, is the text as the X server's fonts draw it, every
# character with its glyph.
if [ -f "$work/box.png" ]; then
    "$box_text" "$message" >"$work/message.pbm" || fail "the X server cannot draw the message"
    above_button="$(convert "$work/box.png" -fill black -opaque "$box_button_colour" -fill white +opaque black \
        -format "%@" info: | sed 's/.*+//')"
    convert "$work/box.png" -crop "x$above_button+0+0" +repage -fill black -opaque "$box_text_colour" \
        -fill white +opaque black -trim +repage -monochrome "$work/box_message.pbm"
    convert "$work/message.pbm" -trim +repage -monochrome "$work/message_trimmed.pbm"
    cmp -s "$work/box_message.pbm" "$work/message_trimmed.pbm" ||
        fail "the box does not show \"$message\": $(identify -format %wx%h "$work/box_message.pbm") of its text against $(identify -format %wx%h "$work/message_trimmed.pbm")"
fi

xdotool windowfocus --sync "$win"
# A quick tap, down and up between two polls, still counts.
xdotool key o
sleep 0.5
import -window root -crop 640x480+160+120 +repage "$work/over.png"
[ "$(white_count "$work/over.png" 640x70+0+204)" -gt 300 ] || fail "no GAMEOVER banner after O"

tap Escape
await_exit "$first" "Escape did not end the game"
[ "$code" -eq 0 ] || fail "Escape: exit code $code"

# --- the sound that reached the card: the music from the first frame on, sample for sample
# what the headless runner's mix writes (nothing else sounds in a game's first seconds) ---
sleep 1  # what is still in the pipe
"$build/perumia-headless" --frames 200 --audio "$work/reference.wav" || fail "headless reference run"
played="$(first_sound "$work/sound.raw" 0)"
mixed="$(first_sound "$work/reference.wav" 44)"
if [ -z "$played" ]; then
    fail "no sound reached the card ($(stat -c %s "$work/sound.raw" 2>/dev/null || echo no) bytes)"
else
    length=$(($(stat -c %s "$work/sound.raw") - played))
    [ "$length" -gt $((2 * 44100 * 4)) ] && length=$((2 * 44100 * 4))
    [ "$length" -ge $((44100 * 4)) ] || fail "under a second of music reached the card ($length bytes)"
    cmp -s -n "$length" -i "$played:$mixed" "$work/sound.raw" "$work/reference.wav" ||
        fail "the card played other samples than the mix ($(cmp -n "$length" -i "$played:$mixed" "$work/sound.raw" "$work/reference.wav"))"
    peak="$(od -An -v -td2 -j "$played" -N "$length" "$work/sound.raw" |
        awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { print m + 0 }')"
    [ "$peak" -gt 4000 ] || fail "the music is not audible: its loudest sample is $peak"
fi

# --- closing the window ends the game with 0 ---
"$game" 2>"$work/third.err" &
third=$!
win="$(find_window "$third" 'ぺるみあ')"
if [ -n "$win" ]; then
    sleep 0.5
    "$close_window" "$win"
    await_exit "$third" "closing the window did not end the game"
    [ "$code" -eq 0 ] || fail "closing the window: exit code $code"
else
    fail "no window the second time"
    kill -0 "$third" 2>/dev/null && echo "the game runs without a window:" && xwininfo -root -tree | head -20
    # Where it waits, for whoever reads the failure.
    kill -0 "$third" 2>/dev/null && command -v gdb >/dev/null &&
        gdb -p "$third" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)' | head -60
    kill "$third" 2>/dev/null
    wait "$third"; echo "its exit code: $?"
fi

if [ "$failures" -eq 0 ]; then echo "window test passed"; else cat "$work"/*.err; fi
[ "$failures" -eq 0 ]
