#!/usr/bin/env bash
# Alt+Enter in the real game under Xvfb: desktop fullscreen with the frame doubled and centred
# on black on a 1920 x 1080 screen, and back to the 640 x 480 window. A bare X server has no
# window manager to carry out a fullscreen request, so a least one stands in.
# Usage: fullscreen_test.sh BUILD_DIR FULLSCREEN_WM_TOOL
. "$(dirname "$0")/lib.sh"
build="$1"
wm_tool="$2"
game="$build/perumia"

start_xvfb 1920x1080x24
start_sound_card /dev/null
"$wm_tool" 2>"$work/wm.err" &
for _ in $(seq 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.05; done

geometry_is() {  # geometry_is WINDOW "X,Y" "WxH": waits up to 3 s for it
    local g
    for _ in $(seq 30); do
        g="$(xdotool getwindowgeometry "$1")"
        echo "$g" | grep -q "Position: $2 " && echo "$g" | grep -q "Geometry: $3\$" && return 0
        sleep 0.1
    done
    echo "$g"
    return 1
}

"$game" 2>"$work/game.err" &
game_pid=$!
win="$(find_window "$game_pid" 'ぺるみあ')"
[ -n "$win" ] || { fail "no window with the game's caption"; exit 1; }
g="$(geometry_is "$win" 160,120 640x480)" || fail "the game does not start as the 640 x 480 window: $g"
xdotool windowfocus --sync "$win"
sleep 0.5

xdotool key alt+Return
g="$(geometry_is "$win" 0,0 1920x1080)" || fail "Alt+Enter did not fill the screen: $g"
sleep 0.5
import -window root "$work/full.png"
# Twice 640 x 480 is the largest whole factor that fits: 1280 x 960 at (320, 60), black around.
[ "$(non_black "$work/full.png" 320x1080+0+0)" -eq 0 ] || fail "the left margin is not black"
[ "$(non_black "$work/full.png" 320x1080+1600+0)" -eq 0 ] || fail "the right margin is not black"
[ "$(non_black "$work/full.png" 1280x60+320+0)" -eq 0 ] || fail "the top margin is not black"
[ "$(non_black "$work/full.png" 1280x60+320+1020)" -eq 0 ] || fail "the bottom margin is not black"
[ "$(white_count "$work/full.png" 240x80+320+60)" -gt 160 ] || fail "no counters at the frame's top left"
[ "$(non_black "$work/full.png" 4x960+320+60)" -gt 0 ] || [ "$(non_black "$work/full.png" 1280x4+320+60)" -gt 0 ] \
    || fail "the frame does not reach its left or top edge"
# Nearest-neighbour doubling: every 2 x 2 block of the frame is one colour.
convert "$work/full.png" -crop 1280x960+320+60 +repage "$work/frame.png"
convert "$work/frame.png" -sample 50% -sample 200% "$work/redoubled.png"
diff="$(compare -metric AE "$work/frame.png" "$work/redoubled.png" null: 2>&1)"
[ "$diff" = "0" ] || fail "the frame is not scaled by whole pixels ($diff pixels differ)"

xdotool key alt+Return
g="$(geometry_is "$win" 160,120 640x480)" || fail "Alt+Enter again did not give the 640 x 480 window back: $g"
sleep 0.5
import -window root "$work/window.png"
[ "$(white_count "$work/window.png" 120x40+160+120)" -gt 40 ] || fail "no counters in the window after coming back"
[ "$(non_black "$work/window.png" 1920x120+0+0)" -eq 0 ] || fail "something is drawn outside the window"

tap Escape
await_exit "$game_pid" "Escape did not end the game"
[ "$code" -eq 0 ] || fail "Escape: exit code $code"

if [ "$failures" -eq 0 ]; then echo "fullscreen test passed"; else cat "$work"/*.err; fi
[ "$failures" -eq 0 ]
