#!/usr/bin/env bash
# Runs Windows programs of the Windows build under Debian's Wine, in one Wine prefix of the build
# folder for the whole run:
#
#   wine.sh PREFIX start            makes the prefix (once: 8 to 11 s; kept for later runs) and
#                                   starts its server, so that each program after starts in
#                                   well under a second
#   wine.sh PREFIX run EXE ARGS...  runs EXE with ARGS; its exit code is this script's
#   wine.sh PREFIX stop             stops the prefix's server and every program still in it
#
# Wine says nothing of its own (WINEDEBUG=-all): what the program prints is all there is.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PREFIX start|run EXE [ARGS...]|stop" >&2; exit 2; }
mkdir -p "$1"
export WINEPREFIX="$(cd "$1" && pwd)"
export WINEDEBUG=-all
command="$2"
shift 2
for tool in wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (Debian packages wine and wine64)" >&2; exit 1; }
done

case "$command" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # Without .NET and the HTML engine: Debian ships neither, and asking for them would put a
      # dialog up where a display is.
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
      wineserver -w
    fi
    # A server left by a run that did not stop (or by a program run before start) goes first.
    wineserver -k 2>/dev/null || true
    wineserver -w
    # A persistent server: it stays until stopped, however long between two programs. Wine's
    # own services start with the first program and stay as long as the server: started here,
    # they hold nothing of a later program's caller open (a test runner waits for its output to
    # close).
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1
    ;;
  run)
    [ $# -ge 1 ] || { echo "usage: $0 PREFIX run EXE [ARGS...]" >&2; exit 2; }
    exec wine "$@"
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    wineserver -w
    ;;
  *)
    echo "usage: $0 PREFIX start|run EXE [ARGS...]|stop" >&2
    exit 2
    ;;
esac
