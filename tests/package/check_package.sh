#!/usr/bin/env bash
# Checks the built Debian package: lintian with no error and no warning, the files where
# Debian's policy for games puts them, its programs linking no library in, and the desktop
# entry and AppStream metadata through their validators, on the files exactly as the package
# installs them.
# Usage: check_package.sh PACKAGE_DIR (the folder scripts/package.sh fills)
set -u
dir="$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

changes="$(ls "$dir"/perumia_*.changes 2>/dev/null | head -n 1)"
deb="$(ls "$dir"/perumia_*.deb 2>/dev/null | head -n 1)"
[ -n "$changes" ] && [ -n "$deb" ] || { echo "FAIL: no package in $dir"; exit 1; }

# Every tag is shown, informational ones too; errors and warnings fail.
lintian --info --display-info --fail-on error,warning "$changes" || fail "lintian found errors or warnings"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# The commands in /usr/games reach the real executables, and their folder's data/ reaches the
# data under /usr/share/games.
for command in perumia perumia-headless; do
    [ "$(readlink "$root/usr/games/$command")" = "../lib/games/perumia/$command" ] ||
        fail "/usr/games/$command is not a link to the executable"
    [ -x "$root/usr/lib/games/perumia/$command" ] && [ ! -L "$root/usr/lib/games/perumia/$command" ] ||
        fail "no executable usr/lib/games/perumia/$command"
done
[ "$(readlink "$root/usr/lib/games/perumia/data")" = "../../../share/games/perumia" ] ||
    fail "the executables' data/ is not a link to /usr/share/games/perumia"
for f in chara.bmp rock.bmp rock_striped.bmp bgm.ogg change.wav hit.wav commons/diktochar.txt backmovie/smoke_0016.bmp; do
    [ -f "$root/usr/lib/games/perumia/data/$f" ] || fail "data/$f is not found through the link"
done
# Architecture-independent files only under /usr/share, the executables only in /usr/lib/games.
stray="$(cd "$root" && find . ! -type d ! -path './usr/share/*' ! -path './usr/games/*' \
                            ! -path './usr/lib/games/perumia/*')"
[ -z "$stray" ] || fail "files outside the games layout: $stray"
for f in usr/share/icons/hicolor/256x256/apps/perumia.png usr/share/icons/hicolor/scalable/apps/perumia.svg \
         usr/share/man/man6/perumia.6.gz usr/share/man/man6/perumia-headless.6.gz \
         usr/share/metainfo/perumia.metainfo.xml usr/share/applications/perumia.desktop; do
    [ -e "$root/$f" ] || fail "not in the package: $f"
done
[ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/256x256/apps/perumia.png")" = 256x256 ] ||
    fail "the hicolor 256x256 icon is not 256 x 256"
grep -qx 'Exec=/usr/games/perumia' "$root/usr/share/applications/perumia.desktop" ||
    fail "the desktop entry does not start /usr/games/perumia"

# Its programs take their libraries from Debian's shared ones, whose packages carry their
# notices: nothing linked in but what the compiler gives every program, as the package's own
# build folder's link records say.
obj="$(ls -d "$dir"/perumia-*/obj-* 2>/dev/null | head -n 1)"
if [ -n "$obj" ]; then
    bash "$(dirname "$0")/../notices/check_shared.sh" "$obj" "$obj/shell/perumia.link" "$obj/shell/perumia-headless.link" ||
        fail "the package's programs link a library in"
else
    fail "no package build folder in $dir"
fi

desktop-file-validate "$root/usr/share/applications/perumia.desktop" || fail "desktop-file-validate"
# The game has no web domain to take a reverse-DNS id from; every other finding fails, the
# informational ones too (a missing content rating is one).
appstreamcli validate-tree --no-net --pedantic --override=cid-desktopapp-is-not-rdns=info "$root" \
    >"$root.appstream" 2>&1 || fail "appstreamcli validate-tree"
cat "$root.appstream"
findings="$(grep -E '^ *[EWIP]: ' "$root.appstream" | grep -v ' cid-desktopapp-is-not-rdns ')"
[ -z "$findings" ] || fail "appstreamcli: $findings"
rm -f "$root.appstream"

[ "$failures" -eq 0 ] && echo "package check passed"
[ "$failures" -eq 0 ]
