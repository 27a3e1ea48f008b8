#!/usr/bin/env bash
# Runs Windows programs of the Windows build under Debian's Wine, in one Wine prefix of the build
# folder for the whole run, on one X screen of its own:
#
#   wine.sh PREFIX start            makes the prefix (once: 8 to 11 s; kept for later runs),
#                                   starts the run's screen (Xvfb) and the prefix's server on
#                                   it, so that each program after starts in well under a second
#   wine.sh PREFIX run EXE ARGS...  runs EXE with ARGS on that screen; its exit code is this
#                                   script's
#   wine.sh PREFIX screen           prints the screen's DISPLAY
#   wine.sh PREFIX stop             stops the prefix's server, every program still in it, and
#                                   the screen
#
# Wine's desktop is made once for a server, by its first program, on that program's screen, and
# every window of every program after it goes there: with no screen at first, no program of the
# server could ever open a window. Wine says nothing of its own (WINEDEBUG=-all): what the
# program prints is all there is.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PREFIX start|run EXE [ARGS...]|screen|stop" >&2; exit 2; }
mkdir -p "$1"
export WINEPREFIX="$(cd "$1" && pwd)"
export WINEDEBUG=-all
# Wine spells Unix file names in the locale's character set: in the C or POSIX locale of a bare
# machine it cannot name a Japanese file at all. A player's desktop runs a UTF-8 locale; where
# this run's is not, it takes C.UTF-8, which every Debian system has.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
command="$2"
shift 2
for tool in wine wineboot wineserver Xvfb; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (Debian packages wine, wine64, xvfb)" >&2; exit 1; }
done
# The screen's DISPLAY, its Xvfb's pid and lib.sh's folder for it, one a line.
screen_file="$WINEPREFIX.screen"
[ -f "$screen_file" ] && export DISPLAY="$(sed -n 1p "$screen_file")"

stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  if [ -f "$screen_file" ]; then
    kill "$(sed -n 2p "$screen_file")" 2>/dev/null || true
    rm -rf "$(sed -n 3p "$screen_file")" "$screen_file"
  fi
}

case "$command" in
  start)
    # Whatever a run that did not stop left goes first.
    stop
    unset DISPLAY
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # Without .NET and the HTML engine: Debian ships neither, and asking for them would put a
      # dialog up where a display is.
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
      # Wine draws its dialogs (the message box) in Tahoma, which has no Japanese: linked to
      # IPAGothic (fonts-ipafont-gothic), as Windows links its own to a Japanese face.
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1
      wineserver -w
    fi
    # Windows has Courier New (cour.ttf) in its fonts folder, which the game takes where its
    # packed face is missing; Debian's Wine puts no face there. Liberation Mono
    # (fonts-liberation), made to stand in for Courier New, takes its place.
    fonts="$WINEPREFIX/drive_c/windows/Fonts"
    [ -f "$fonts/cour.ttf" ] || cp /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf "$fonts/cour.ttf"
    # The screen, as the end-to-end tests start theirs, but kept past this script: its
    # clean-up at exit is stop's.
    . "$(dirname "$0")/../e2e/lib.sh"
    # 2048 x 1536: a 1024 x 768 desktop at twice the scale, with room for the game's window at
    # 192 dpi.
    start_xvfb 2048x1536x24
    trap - EXIT
    printf '%s\n' "$DISPLAY" "$xvfb" "$work" > "$screen_file"
    # A persistent server: it stays until stopped, however long between two programs. Wine's
    # own services and its desktop start with the first program and stay as long as the
    # server: started here, they hold nothing of a later program's caller open (a test runner
    # waits for its output to close).
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1
    ;;
  run)
    [ $# -ge 1 ] || { echo "usage: $0 PREFIX run EXE [ARGS...]" >&2; exit 2; }
    exec wine "$@"
    ;;
  screen)
    [ -n "${DISPLAY:-}" ] || { echo "$0: no screen: $0 PREFIX start first" >&2; exit 1; }
    echo "$DISPLAY"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 PREFIX start|run EXE [ARGS...]|screen|stop" >&2
    exit 2
    ;;
esac
