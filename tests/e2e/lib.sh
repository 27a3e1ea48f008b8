# Shared by the end-to-end tests, on Linux and under Wine: their temporary folder, a private X
# server or Wine's screen, a sound card, finding the game's window and its message boxes, key
# presses and reading screenshots. Sourced first: it makes `work`, a fresh
# temporary folder, and at exit ends every process the test started and removes the folder.
set -u
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work"      # a lock of our own, apart from any game the user runs
cleanup() { pkill -P $$ 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts Xvfb with a screen of SIZE (WxHxD) on a free display and exports DISPLAY; its pid is
# left in `xvfb`. Xvfb names its display once it serves clients: up to 30 s on a busy machine.
# -noreset: an X server by default resets when its last client leaves and drops whoever
# connects meanwhile, and between two programs of a test (one game ended, the next starting)
# that is a game with no display.
start_xvfb() {
    rm -f "$work/display"
    mkfifo "$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 "$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    local display=""
    read -r -t 30 display <"$work/display"
    [ -n "$display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$display"
}

# A sound card for the machine: ALSA's default device (found through HOME's .asoundrc, as a
# player's is) is its file plugin writing into a pipe, which a reader drains in real time into
# FILE, BYTES a second (by default 176400: 16-bit stereo at 44100 Hz, as the game's SDL device
# plays it on Linux), so that the game's audio thread is paced as by a card. The reader holds
# the pipe open from the first game on, for every game after it; its pid is left in `card`, for
# stop_sound_card.
start_sound_card() {  # FILE [BYTES]
    mkfifo "$work/card" || return 1
    cat >"$work/.asoundrc" <<EOF
pcm.!default {
    type file
    slave.pcm "null"
    file "$work/card"
    format "raw"
}
EOF
    export HOME="$work"
    # 100 ms of sound a read, a read every 100 ms.
    local block=$((${2:-176400} / 10))
    (exec 3<"$work/card" || exit 1
     while :; do dd bs="$block" count=1 iflag=fullblock status=none <&3 >>"$1"; sleep 0.1; done) &
    card=$!
}
stop_sound_card() { [ -n "${card:-}" ] && kill "$card" 2>/dev/null; }

# The window of a process, checked by its caption (_NET_WM_NAME: the UTF-8 one); up to 30 s
# on a busy machine. xprop prints the caption as text only in a UTF-8 locale (octal escapes
# otherwise), so it gets one whatever the caller's is.
find_window() {
    local w
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
            LC_ALL=C.UTF-8 xprop -id "$w" _NET_WM_NAME 2>/dev/null | grep -q "\"$2\"" && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# The message box of a second copy PID, SDL's own (its caption "Error"): waits for it while
# the copy runs (up to 10 s), keeps a screenshot of it in SHOT once its text is drawn, and
# answers it with Return. False when no box came.
answer_box() {  # PID SHOT
    local box="" _
    for _ in $(seq 100); do
        box="$(first_box)"
        [ -n "$box" ] && break
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    [ -n "$box" ] || return 1
    # Drawn: the box's text colour is on it.
    for _ in $(seq 50); do
        import -window "$box" "$2" 2>/dev/null &&
            [ "$(convert "$2" -fill white -opaque "$box_text_colour" -fill black +opaque white \
                 -format "%[fx:int(mean*w*h+0.5)]" info:)" -gt 0 ] && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$box" key Return
}
# SDL's default colours for the box's text and its button's border.
box_text_colour="rgb(209,207,205)"
box_button_colour="rgb(140,135,129)"

# The first message box on the screen (its caption "Error"), as the window system has it.
first_box() { xwininfo -root -tree 2>/dev/null | awk '/"Error"/ {print $1; exit}'; }
# Waits (up to 15 s) for a message box of process PID and prints its window. False when none
# came.
await_box_of() {  # PID
    local box _
    for _ in $(seq 150); do
        box="$(first_box)"
        [ -n "$box" ] && [ "$(xdotool getwindowpid "$box" 2>/dev/null)" = "$1" ] && { echo "$box"; return 0; }
        sleep 0.1
    done
    return 1
}
# Waits (up to 15 s) for a message box of any process and prints that process's pid. False
# when none came.
await_box_pid() {
    local box pid _
    for _ in $(seq 150); do
        box="$(first_box)"
        [ -n "$box" ] && pid="$(xdotool getwindowpid "$box" 2>/dev/null)" && [ -n "$pid" ] && { echo "$pid"; return 0; }
        sleep 0.1
    done
    return 1
}

# The icon of window WIN is the game's 32 x 32 picture, the one the menus show enlarged (MENU,
# every pixel an 8 x 8 block there): the same colour wherever that one is not see-through. The
# first image of _NET_WM_ICON is checked; LENGTH is the whole property's (1026 for that image
# alone, more where a smaller one follows it).
check_icon() {  # WIN MENU LENGTH
    local icon menu wrong=0 i r g b a
    read -r -a icon <<<"$(xprop -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= //; s/,//g')"
    if [ "${icon[0]:-} ${icon[1]:-} ${#icon[@]}" != "32 32 $3" ]; then
        fail "no 32 x 32 window icon: ${icon[*]:0:3}, ${#icon[@]} values"
        return
    fi
    read -r -d "" -a menu < <(convert "$2" -sample 32x32 -depth 8 rgba:- | od -An -v -tu1)
    for i in $(seq 0 1023); do
        r=${menu[4 * i]} g=${menu[4 * i + 1]} b=${menu[4 * i + 2]} a=${menu[4 * i + 3]}
        [ "$a" = 255 ] && [ "${icon[2 + i]}" != $((0xFF000000 | r << 16 | g << 8 | b)) ] && wrong=$((wrong + 1))
    done
    [ "$wrong" -eq 0 ] || fail "$wrong pixels of the window icon differ from the game's icon"
}

# A screenshot SHOT of the 640 x 480 client area shows the playfield at its start: the
# counters at the top left, the top belt, the player in the middle.
check_playfield() {  # SHOT
    [ "$(white_count "$1" 120x40+0+0)" -gt 40 ] || fail "no counters at the top left"
    [ "$(pixel "$1" 245 157)" != "0,0,0" ] || fail "no top belt"
    [ "$(white_count "$1" 32x32+304+224)" -gt 0 ] || [ "$(pixel "$1" 320 240)" != "0,0,0" ] \
        || fail "no player in the middle"
}

# The game's window WIN stands at (160, 120), its client area 640 x 480.
check_window_place() {  # WIN
    local geometry
    geometry="$(xdotool getwindowgeometry "$1")"
    echo "$geometry" | grep -q "Position: 160,120" || fail "window not at (160, 120): $geometry"
    echo "$geometry" | grep -q "Geometry: 640x480" || fail "client area not 640 x 480: $geometry"
}

# With the keyboard on the game's window, walks right for a moment from the screenshot START:
# the player's sprite moves off the middle. The screenshot after is left in WALKED.
check_walk() {  # START WALKED
    xdotool keydown Right; sleep 0.4; xdotool keyup Right
    sleep 0.2
    import -window root -crop 640x480+160+120 +repage "$2"
    cmp -s <(convert "$1" -crop 32x32+304+224 rgb:-) <(convert "$2" -crop 32x32+304+224 rgb:-) \
        && fail "the player did not move with the Right key"
}

# The log LOG of a game pad_player played (tests/e2e/pad_player.cpp) shows that the pad reached
# the game: the player walked up onto the top belt with the d-pad, turned it with the south
# button and walked left with the stick.
check_pad_walk() {  # LOG
    grep -q '"player":{"x":320,"y":160' "$1" || fail "the d-pad did not walk the player onto the top belt"
    grep -q '"belts":\[-1' "$1" || fail "the south button did not turn the top belt"
    grep -q '"player":{"x":2[0-9][0-9],"y":160' "$1" || fail "the stick did not walk the player left"
}

# The file a running game writes FILE's log or recording under, FILE.XXXXXX.part beside it,
# which takes FILE's place once the game ends whole: waits for it up to 20 s and prints its
# name. False when none comes, or more than one is there.
part_of() {  # FILE
    local parts _
    for _ in $(seq 400); do
        parts=("$1".??????.part)
        if [ -e "${parts[0]}" ]; then
            [ "${#parts[@]}" -eq 1 ] && echo "${parts[0]}"
            [ "${#parts[@]}" -eq 1 ]
            return
        fi
        sleep 0.05
    done
    return 1
}

# Until FILE has N lines, up to 20 s.
await_lines() {  # FILE N
    for _ in $(seq 400); do [ "$(wc -l <"$1" 2>/dev/null || echo 0)" -ge "$2" ] && return 0; sleep 0.05; done
    return 1
}

# A press held across a few frames, as a player's is.
tap() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }

# Waits up to 10 s for a process to end; a process that does not is a failure, and is killed.
# Leaves its exit code in `code`.
await_exit() {
    timeout 10 tail --pid="$1" -f /dev/null
    kill -0 "$1" 2>/dev/null && { fail "$2"; kill "$1"; }
    wait "$1"; code=$?
}

pixel() {  # pixel SHOT X Y, as "R,G,B"
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
white_count() {  # near-white pixels in a region WxH+X+Y of a shot
    convert "$1" -crop "$2" +repage -fuzz 25% -fill black +opaque white -format "%[fx:int(mean*w*h+0.5)]" info:
}
non_black() {  # pixels that are not black in a region WxH+X+Y of a shot
    convert "$1" -crop "$2" +repage -fill white +opaque black -format "%[fx:int(mean*w*h+0.5)]" info:
}

# --- The Windows game under Wine (tests/windows): the test sets `wine_sh` (tests/windows/wine.sh)
# and `prefix` (its Wine prefix), and `find_window_exe` (find_window.exe) where it looks at the
# game's window as Windows has it. ---

# Takes the screen of `wine.sh PREFIX start` as DISPLAY, where every Windows program of the run
# shows its windows.
use_wine_screen() {
    DISPLAY="$(bash "$wine_sh" "$prefix" screen)" || exit 1
    export DISPLAY
}
# Runs a Windows program (EXE ARGS...) on that screen; its exit code is the program's.
wine_run() { bash "$wine_sh" "$prefix" run "$@"; }
# The Windows name of FILE (Wine's Z: drive is the machine's root).
windows_name() { echo "Z:$(realpath "$1" | tr / '\\')"; }
# The game's window as Windows has it (by class and caption, as a second copy finds it):
# "WxH+X+Y drops=yes|no keys=yes|no", then a line for each window inside it.
game_window_state() { wine_run "$find_window_exe" marune_project 'ぺるみあ' | tr -d '\r'; }
# Gives the game's window WIN the keyboard, and waits (up to 10 s: each look runs a program)
# until Windows has it so, as a key sent before then goes elsewhere.
focus_game() {  # WIN
    xdotool windowfocus --sync "$1"
    for _ in $(seq 50); do
        game_window_state | head -1 | grep -q 'keys=yes' && return 0
        sleep 0.1
    done
    fail "the game's window never got the keyboard"
}
