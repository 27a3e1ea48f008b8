#!/usr/bin/env bash
# Installs the game's package in a fresh Debian 12 root the way a player does, plays it, and
# removes it again: `apt-get install ./perumia_*.deb` pulls in only what the game needs,
# `perumia` starts from any folder and shows the game (a second copy its message box), and
# `apt-get purge perumia` (with the libraries it pulled in) leaves no file behind.
# The game runs inside the root on an X server of this machine (Xvfb, reached through its
# abstract socket), so the root gets nothing but the package and what apt pulls in for it.
# Usage, as root: fresh_install.sh ROOT DEB [SHOT.png]
#   ROOT  a fresh Debian 12 root with a working apt, e.g. from debootstrap --variant=minbase
#   DEB   the package built by scripts/package.sh
#   SHOT  where to keep a screenshot of the installed game (default: none kept)
set -u
root="$(realpath "$1")"
deb="$(realpath "$2")"
keep_shot="${3:-}"
work="$(mktemp -d)"
. "$(dirname "$0")/../e2e/lib.sh"

mounted=()
cleanup() {
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}"; done
    rm -rf "$work" "$root/tmp/perumia-package"
}
trap cleanup EXIT
# The game reads /proc/self/exe to find its folder. The device nodes are the root's own (no
# bind of this machine's /dev: a root left mounted after a crash must be safe to delete).
for m in proc dev/pts; do
    mountpoint -q "$root/$m" && continue
    case "$m" in
        proc) mount -t proc proc "$root/proc" ;;
        dev/pts) mount -t devpts devpts "$root/dev/pts" ;;
    esac && mounted+=("$root/$m")
done
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
            DEBIAN_FRONTEND=noninteractive "$@"; }

# Every path of the root, but for the file systems mounted on it and the folders whose entries
# come and go with any use of apt or of a program: caches, logs, apt's and dpkg's own records.
snapshot() {
    (cd "$root" && find . -xdev \( -path ./tmp -o -path ./var/tmp -o -path ./run -o -path ./var/log \
        -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./home \) -prune \
        -o -print) | sort
}
installed() { in_root dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort; }

in_root useradd --create-home --shell /bin/bash player || fail "cannot add a player account"
in_root apt-get update -qq || { fail "apt-get update in the root"; exit 1; }
snapshot >"$work/before.paths"
installed >"$work/before.packages"

mkdir -p "$root/tmp/perumia-package"
cp "$deb" "$root/tmp/perumia-package/"
name="$(basename "$deb")"
echo "== apt-get install ./$name"
in_root sh -c "cd /tmp/perumia-package && apt-get install -y -q ./$name" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install of the package"; exit 1; }
installed >"$work/after.packages"
comm -13 "$work/before.packages" "$work/after.packages" >"$work/new.packages"
echo "apt pulled in $(($(wc -l <"$work/new.packages") - 1)) packages besides perumia:"
in_root dpkg-query -W -f '  ${Package} ${Version} (${Installed-Size} KiB)\n' $(cat "$work/new.packages")
echo "  installed size in all: $(in_root dpkg-query -W -f '${Installed-Size}\n' $(cat "$work/new.packages") |
    awk '{s += $1} END {printf "%.1f MiB", s / 1024}')"

# The package's own dependencies are what the game needs: each one holds a library that the
# executables name (their NEEDED entries), but for the font package of the game's text face.
# apt adds the recommendations (apt's default): the game's own, the X server's core fonts for
# the message box, and its libraries'; nothing for building belongs.
grep -qx perumia "$work/new.packages" || fail "perumia is not installed"
for exe in perumia perumia-headless; do
    needed="$(readelf -d "$root/usr/lib/games/perumia/$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
    in_root ldd "/usr/lib/games/perumia/$exe" | awk -v needed="$needed" \
        'BEGIN {split(needed, n, "\n"); for (i in n) want[n[i]] = 1} $1 in want && $3 ~ /^\// {print $3}'
done | sort -u | while read -r lib; do
    # By the path the loader took and by the real file's, each with and without /usr in front
    # (Debian 12 merges /lib into /usr/lib, and dpkg knows some libraries by either name).
    real="$(readlink -f "$root$lib" | sed "s|^$root||")"
    printf '%s\n' "$lib" "$real" "/usr${lib#/usr}" "${lib#/usr}" "/usr${real#/usr}" "${real#/usr}"
done | sort -u >"$work/loaded.files"
in_root dpkg-query -W -f '${Depends}\n' perumia | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u >"$work/depends"
while read -r dep; do
    [ "$dep" = fonts-dejavu-core ] && continue
    in_root dpkg -L "$dep" | grep -qxF -f "$work/loaded.files" ||
        fail "perumia depends on $dep, which holds no library the game loads"
done <"$work/depends"
echo "perumia depends on: $(tr '\n' ' ' <"$work/depends")"
in_root apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances perumia | grep -v '^ ' | sort -u >"$work/needed.packages"
echo "of them, came only as recommendations:" \
    "$(comm -23 "$work/new.packages" "$work/needed.packages" | tr '\n' ' ')"
dev="$(grep -E -- '-dev$|^(gcc|g\+\+|cmake|make|pkg-config|cpp)(-[0-9]+)?$' "$work/new.packages" | tr '\n' ' ')"
[ -z "$dev" ] || fail "apt pulled in build tools: $dev"
in_root dpkg -L perumia | sort >"$work/package.paths"

# The player starts the game by its name, from the home folder, the root and a folder of their
# own; each time it must find its data and show the field, and leave on Escape.
start_xvfb 1024x768x24
for folder in /home/player / /home/player/saves; do
    in_root su - player -c "mkdir -p '$folder'" 2>/dev/null
    chroot "$root" env -i TERM=dumb su - player -c "cd '$folder' && DISPLAY='$DISPLAY' exec perumia" \
        >"$work/game.log" 2>&1 &
    game=$!
    # Every window on this private display is the game's.
    win=""
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            xprop -id "$w" _NET_WM_NAME 2>/dev/null | grep -q '"ぺるみあ"' && { win="$w"; break 2; }
        done
        sleep 0.1
    done
    if [ -z "$win" ]; then
        fail "started from $folder, the installed game shows no window"; cat "$work/game.log"
        kill "$game" 2>/dev/null; wait "$game" 2>/dev/null; continue
    fi
    sleep 1
    import -display "$DISPLAY" -window root -crop 640x480+160+120 +repage "$work/shot.png"
    # The smoke behind everything is a picture from data/: without it the field is black.
    lit="$(convert "$work/shot.png" -crop 100x100+500+300 +repage -threshold 5% -format "%[fx:int(mean*100)]" info:)"
    [ "$lit" -gt 50 ] || fail "started from $folder, the game found no pictures (background ${lit}% lit)"
    [ -n "$keep_shot" ] && cp "$work/shot.png" "$keep_shot"
    if [ "$folder" = /home/player ]; then
        # Started again by mistake: a second copy says so in a box, and leaves with 0.
        chroot "$root" env -i TERM=dumb su - player -c "DISPLAY='$DISPLAY' exec perumia" >"$work/second.log" 2>&1 &
        second=$!
        answer_box "$second" "$work/box.png" || fail "a second copy showed no message box"
        await_exit "$second" "the second copy did not end"
        [ "$code" -eq 0 ] && grep -q "多重起動ですよ！" "$work/second.log" ||
            fail "the second copy exited $code: $(cat "$work/second.log")"
        [ -n "$keep_shot" ] && [ -f "$work/box.png" ] && cp "$work/box.png" "${keep_shot%.png}-box.png"
        echo "a second copy: message box shown, exit code $code"
    fi
    xdotool windowfocus --sync "$win"
    tap Escape
    await_exit "$game" "started from $folder, Escape did not end the game"
    [ "$code" -eq 0 ] || { fail "started from $folder, exit code $code"; cat "$work/game.log"; }
    echo "started from $folder: window shown, background ${lit}% lit, exit code $code"
done

echo "== apt-get purge perumia, then apt-get autoremove --purge"
in_root apt-get purge -y -q perumia >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
while read -r path; do
    [ -e "$root$path" ] || [ -L "$root$path" ] || continue
    # Folders that were there before, such as /usr/share/applications, stay; the rest must go.
    [ -d "$root$path" ] && [ ! -L "$root$path" ] && grep -qxF ".${path#/.}" "$work/before.paths" && continue
    fail "left behind by the purge: $path"
done <"$work/package.paths"
in_root apt-get autoremove --purge -y -q >>"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get autoremove"; }
installed >"$work/end.packages"
cmp -s "$work/before.packages" "$work/end.packages" ||
    fail "packages differ from the fresh root's: $(diff "$work/before.packages" "$work/end.packages" | grep '^[<>]' | tr '\n' ' ')"
snapshot >"$work/after.paths"
left="$(comm -13 "$work/before.paths" "$work/after.paths")"
[ -z "$left" ] || fail "files left in the root: $(echo "$left" | head -n 20 | tr '\n' ' ')"
echo "after the purge: $(echo "$left" | grep -c .) new paths in the root outside the player's home"
echo "the player's own files: $(cd "$root/home/player" && find . -type f | tr '\n' ' ')"

[ "$failures" -eq 0 ] && echo "fresh install test passed"
[ "$failures" -eq 0 ]
