#!/usr/bin/env bash
# The game started where no display answers, as a player starts it (no video driver named):
# with DISPLAY unset, with DISPLAY naming a display that has no server, and naming one whose
# server takes the connection and never answers (SILENT_DISPLAY, a program that is such a
# server). Each start ends with exit code 255 (the last within a few seconds) and a message
# that names what it tried, and never takes the lock that
# keeps to one copy (the next start, on a display, must not be refused: window_test.sh).
# Usage: no_display_test.sh GAME SILENT_DISPLAY
. "$(dirname "$0")/../e2e/lib.sh"
game="$1"; silent="$2"

# A display number no X server listens on, by its socket's name or its abstract one.
free=1000
while grep -q "/tmp/.X11-unix/X$free\$" /proc/net/unix || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done

quiet=$((free + 1))
while grep -q "/tmp/.X11-unix/X$quiet\$" /proc/net/unix || [ -e "/tmp/.X$quiet-lock" ]; do quiet=$((quiet + 1)); done
# The silent server runs while its standard input (the test's descriptor 3) stays open.
mkfifo "$work/silent.in"
"$silent" "$quiet" <"$work/silent.in" >"$work/silent.out" &
exec 3>"$work/silent.in"
for _ in $(seq 100); do grep -q listening "$work/silent.out" && break; sleep 0.05; done

for display in unset ":$free" ":$quiet"; do
    if [ "$display" = unset ]; then display_env=(-u DISPLAY); else display_env=("DISPLAY=$display"); fi
    env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY "${display_env[@]}" XDG_RUNTIME_DIR="$work" \
        timeout 10 "$game" 2>"$work/game.err"
    code=$?
    [ "$code" -eq 124 ] && fail "DISPLAY $display: the game still ran after 10 s"
    [ "$code" -eq 255 ] || fail "DISPLAY $display: exit code $code"
    [ "$display" = unset ] && seen="DISPLAY=(not set)" || seen="DISPLAY=$display"
    grep -qF "cannot open a window: no display answered (X11 at $seen, Wayland at WAYLAND_DISPLAY=(not set)" \
        "$work/game.err" || fail "DISPLAY $display: the game said: $(cat "$work/game.err")"
    # The lock is taken only once the window is open: this start never held it.
    [ -e "$work/marune_project.lock" ] && fail "DISPLAY $display: the start took the lock"
done

[ "$failures" -eq 0 ] && echo "no-display test passed"
[ "$failures" -eq 0 ]
