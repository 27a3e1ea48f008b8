#!/usr/bin/env bash
# Installs the game into a prefix of its own and starts the installed command from another
# folder under Xvfb: it must find its data beside its real executable, and leave on Escape.
# Usage: install_test.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
build="$1"
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
for f in bin/perumia bin/perumia-headless lib/perumia/perumia lib/perumia/perumia-headless \
         lib/perumia/data/chara.bmp lib/perumia/data/bgm.ogg lib/perumia/data/commons/diktochar.txt \
         share/icons/hicolor/256x256/apps/perumia.png share/icons/hicolor/scalable/apps/perumia.svg \
         share/metainfo/perumia.metainfo.xml share/man/man6/perumia.6; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
grep -qx "Exec=$prefix/bin/perumia" "$prefix/share/applications/perumia.desktop" || fail "desktop entry: wrong Exec"

start_xvfb 1024x768x24
start_sound_card /dev/null

(cd / && exec "$prefix/bin/perumia") 2>"$work/game.err" &
game=$!
win="$(find_window "$game" 'ぺるみあ')"
[ -n "$win" ] || { fail "the installed game shows no window"; kill "$game"; }
if [ -n "$win" ]; then
    sleep 1
    import -window root -crop 640x480+160+120 +repage "$work/shot.png"
    # The smoke behind everything is a picture from data/: without it the field is black.
    lit="$(convert "$work/shot.png" -crop 100x100+500+300 +repage -threshold 5% -format "%[fx:int(mean*100)]" info:)"
    [ "$lit" -gt 50 ] || fail "the installed game found no pictures (background ${lit}% lit)"
    xdotool windowfocus --sync "$win"
    tap Escape
fi
await_exit "$game" "Escape did not end the game"
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$failures" -eq 0 ] && echo "install test passed" || cat "$work/game.err"
[ "$failures" -eq 0 ]
