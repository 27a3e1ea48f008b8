#!/usr/bin/env bash
# The Windows game under Wine on the run's screen (wine.sh start), driven by XTEST key presses
# through xdotool as the Linux one is: its window, found by class and caption as a second copy
# finds it, 640 x 480 at (160, 120), taking dropped files, with the game's icon; the playfield;
# Right walks the player; a second copy is refused with the system's message box, and of two
# copies started at the same moment one runs; Escape ends the game with 0. Its sound goes the
# player's way, SDL's WASAPI driver on Wine's ALSA one, into a file: the music audible and,
# sample for sample, the headless runner's mix.
# Usage: window_test.sh WINE_SH PREFIX GAME_EXE HEADLESS_EXE FIND_WINDOW_EXE MENU_ICON_PNG
. "$(dirname "$0")/../e2e/lib.sh"
wine_sh="$1" prefix="$2" game="$3" headless="$4" find_window_exe="$5" menu_icon="$6"
use_wine_screen
# Started in the background this way, the game's process is the one started (wine.sh and wine
# each take the place of the one before), so that its pid is the one its windows carry.
game_command=(bash "$wine_sh" "$prefix" run "$game")
# Wine's WASAPI device takes the mix as 32-bit floats: 8 bytes a frame, 44100 frames a second.
start_sound_card "$work/sound.raw" 352800

# The message box of copy PID, the system's (its caption "Error"): waits for it (up to 15 s),
# checks that it says the game's words and has one button, keeps a screenshot of it in SHOT
# once its text is drawn, and answers it with a click on its button (a key would go where the
# window system's focus is, which a copy starting at the same moment takes as its window
# comes up). False when no box of PID came.
answer_box_with_click() {  # PID SHOT
    local box _ inside button said dark=0
    box="$(await_box_of "$1")" || return 1
    # What it says, as the system has it: the game's words, and the one button (OK).
    inside="$(wine_run "$find_window_exe" '#32770' Error | tr -d '\r' | tail -n +2)"
    said="$(awk '$2 != "" && $2 != "OK" { print $2 }' <<<"$inside")"
    button="$(awk '$2 == "OK" { print $1 }' <<<"$inside")"
    [ "$said" = "多重起動ですよ！" ] || fail "the message box says '$said'"
    [ -n "$button" ] || fail "the message box has no OK button: $inside"
    # On top, where a window that came up after it (a copy starting at the same moment) may
    # have covered it; drawn: its text and button dark on its light face.
    xdotool windowraise "$box"
    for _ in $(seq 50); do
        import -window "$box" "$2" 2>/dev/null &&
            dark="$(convert "$2" -colorspace gray -threshold 30% -negate -format "%[fx:int(mean*w*h+0.5)]" info:)"
        [ "$dark" -gt 100 ] && break
        sleep 0.1
    done
    [ "$dark" -gt 100 ] || fail "the message box shows no text ($dark dark pixels)"
    if [ -n "$button" ]; then
        read -r w h x y <<<"$(tr 'x+' '  ' <<<"$button")"
        xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    fi
}

# --- the game: its window, the playfield, a key ---
"${game_command[@]}" 2>"$work/first.err" &
first=$!
win="$(find_window "$first" 'ぺるみあ')"
[ -n "$win" ] || { fail "no window with the game's caption"; exit 1; }
check_window_place "$win"
# (A console program's lines end in CR LF on Windows.)
found="$(game_window_state)"
[ "${found%% keys=*}" = "640x480+160+120 drops=yes" ] ||
    fail "the window of class marune_project and caption ぺるみあ: '$found'"
# The class's icon, from the resource: Wine shows it at 32 x 32 and at 16 x 16.
check_icon "$win" "$menu_icon" $((2 + 32 * 32 + 2 + 16 * 16))
focus_game "$win"
sleep 1
import -window root -crop 640x480+160+120 +repage "$work/start.png"
check_playfield "$work/start.png"

check_walk "$work/start.png" "$work/walked.png"

# --- a second copy: the system's message box, exit 0, the first untouched ---
"${game_command[@]}" 2>"$work/second.err" &
second=$!
answer_box_with_click "$second" "$work/box.png" || fail "the second copy showed no message box"
await_exit "$second" "the second copy did not end"
[ "$code" -eq 0 ] || fail "second copy exited $code"
grep -q "多重起動ですよ！" "$work/second.err" || fail "second copy did not say it is already running"
kill -0 "$first" 2>/dev/null || fail "the first copy did not survive the second"

# --- Escape ends it with 0 ---
focus_game "$win"
tap Escape
await_exit "$first" "Escape did not end the game"
[ "$code" -eq 0 ] || fail "Escape: exit code $code"

# --- two copies at the same moment: one runs, the other says so and ends with 0 ---
"${game_command[@]}" 2>"$work/a.err" &
copy_a=$!
"${game_command[@]}" 2>"$work/b.err" &
copy_b=$!
# The refused one is the one whose box comes; the other's window comes up.
refused="$(await_box_pid)" running=""
if [ "$refused" = "$copy_a" ] || [ "$refused" = "$copy_b" ]; then
    running="$copy_a"
    [ "$refused" = "$copy_a" ] && running="$copy_b"
    win="$(find_window "$running" 'ぺるみあ')"
    [ -n "$win" ] || fail "of two copies started at once, the one not refused has no window"
    answer_box_with_click "$refused" "$work/race-box.png" || fail "the refused copy's box went"
    await_exit "$refused" "the refused copy did not end"
    [ "$code" -eq 0 ] || fail "the refused copy exited $code"
    if [ -n "$win" ]; then
        focus_game "$win"
        tap Escape
    fi
    await_exit "$running" "the copy that ran did not end on Escape"
else
    fail "of two copies started at once, neither was refused"
    kill "$copy_a" "$copy_b" 2>/dev/null
fi

# --- the sound that reached the card: the music from its first sample on, two seconds of it,
# sample for sample the headless runner's mix (nothing else sounds in a game's first seconds).
# SDL made the floats from the mix's 16-bit samples (s / 32768): they go back exactly. ---
sleep 1  # what is still in the pipe
wine_run "$headless" --frames 200 --audio "$work/reference.wav" || fail "headless reference run"
played() { od -An -v -tf4 -w4 "$work/sound.raw" | awk '{ v = $1 * 32768; s = v < 0 ? -int(-v + 0.5) : int(v + 0.5)
                                                       if (s || seen) { seen = 1; print s } }'; }
mixed() { od -An -v -td2 -w2 -j 44 "$work/reference.wav" | awk '{ s = $1 + 0; if (s || seen) { seen = 1; print s } }'; }
length="$(played | head -n $((2 * 2 * 44100)) | wc -l)"
if [ "$length" -lt $((2 * 44100)) ]; then
    fail "under a second of music reached the card ($length samples of $(stat -c %s "$work/sound.raw") bytes)"
else
    cmp -s <(played | head -n "$length") <(mixed | head -n "$length") ||
        fail "the card played other samples than the mix: $(cmp <(played | head -n "$length") <(mixed | head -n "$length"))"
    peak="$(played | head -n "$length" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }')"
    [ "$peak" -gt 4000 ] || fail "the music is not audible: its loudest sample is $peak"
    echo "the card played $length samples of the mix, up to $peak"
fi

if [ "$failures" -eq 0 ]; then echo "Windows window test passed"; else cat "$work"/*.err; fi
[ "$failures" -eq 0 ]
