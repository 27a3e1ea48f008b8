#!/usr/bin/env bash
# The zip as a player gets it: one folder perumia/ with the two programs, 64-bit and stripped,
# the game a window program and the runner a console one, naming no folder they were built in,
# neither needing a DLL but Windows' own (Wine's stand-ins for them, in the prefix's system32),
# no DLL beside them, the data with the packed face, the player's README.txt and the notices.
# Unpacked into a folder of a Japanese name with a space, its runner plays a golden game to the
# golden log, and draws its first frames as the Linux runner does.
# Usage: zip_test.sh WINE_SH PREFIX ZIP LINUX_HEADLESS
. "$(dirname "$0")/../e2e/lib.sh"
wine_sh="$1" prefix="$2" zip="$3" linux="$4"
objdump=x86_64-w64-mingw32-objdump
folder="$work/ぺるみあ の ゲーム"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$zip") || { echo "FAIL: $zip does not unpack"; exit 1; }
game="$folder/perumia"

for file in perumia.exe perumia-headless.exe README.txt THIRD-PARTY-NOTICES.txt data/bgm.ogg data/change.wav data/hit.wav data/chara.bmp data/rock.bmp data/rock_striped.bmp \
    data/backmovie/smoke_0001.bmp data/backmovie/smoke_0016.bmp data/commons/diktochar.txt \
    data/fonts/DejaVuSansMono.ttf data/fonts/DejaVuSansMono-licence.txt; do
    [ -f "$game/$file" ] || fail "the zip has no perumia/$file"
done
# The player's readme: plain text, every line CRLF, naming every key of the keys table, and
# the things a player looks for in it.
readme="$game/README.txt"
if [ -f "$readme" ]; then
    [ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] && [ "$(tail -c 2 "$readme" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        fail "README.txt has lines without CRLF"
    LC_ALL=C grep -q '[^[:print:][:space:]]' "$readme" && fail "README.txt is not plain ASCII text"
    sed -n 's/ *|.*//p' "$(dirname "$0")/../../docs/keys.txt" | grep -v '^#' | while read -r key; do
        grep -q "^  $key  " "$readme" || echo "README.txt does not list the key $key"
    done | grep . && fail "README.txt misses keys"
    for words in perumia.exe perumia-headless.exe --record --replay Alt+Enter data THIRD-PARTY-NOTICES.txt \
                 "No licence has been granted"; do
        grep -qF -- "$words" "$readme" || fail "README.txt does not say $words"
    done
    [ "$(wc -l < "$readme")" -le 120 ] || fail "README.txt is longer than a few screens: $(wc -l < "$readme") lines"
fi
dlls="$(cd "$folder" && find . -iname '*.dll')"
[ -z "$dlls" ] || fail "DLLs in the zip: $dlls"
[ "$(ls "$folder")" = perumia ] || fail "the zip unpacks to more than perumia/: $(ls "$folder")"

system32="$(cd "$prefix" && pwd)/drive_c/windows/system32"
# The folders it was built in, which a program built elsewhere would not carry.
build_folder="$(cd "$(dirname "$zip")" && pwd)"
source_folder="$(cd "$(dirname "$0")/../.." && pwd)"
for program in perumia.exe:2 perumia-headless.exe:3; do
    exe="$game/${program%%:*}"
    headers="$("$objdump" -p "$exe")"
    grep -q "file format pei-x86-64" <<<"$headers" || fail "$exe is not a 64-bit Windows program"
    grep -Eq "^Subsystem[[:space:]]+0000000${program##*:}" <<<"$headers" ||
        fail "$exe: $(grep '^Subsystem' <<<"$headers"), not subsystem ${program##*:}"
    "$objdump" -h "$exe" | grep -q '\.debug' && fail "$exe carries debugging sections"
    "$objdump" -t "$exe" | grep -q '^\[' && fail "$exe carries its symbols"
    # A path stands at the start of a string; a short folder such as /src also ends inside others.
    strings -a "$exe" | awk -v b="$build_folder/" -v s="$source_folder/" \
        'index($0, b) == 1 || index($0, s) == 1 { named = 1 } END { exit !named }' &&
        fail "$exe names the folder it was built in"
    for dll in $(awk '/DLL Name:/ {print $3}' <<<"$headers"); do
        [ -f "$system32/${dll,,}" ] || fail "$exe needs $dll, which Windows does not have"
    done
done

out="$work/out"
mkdir "$out"
here="$(dirname "$0")/../golden"
read -r _ start frames < <(grep '^play ' "$here/scripted.txt")
bash "$wine_sh" "$prefix" run "$game/perumia-headless.exe" --start-ms "$start" --frames "$frames" \
    --script "$here/play.script" --log "$out/play.jsonl" --shot "3:$out/windows-3.png" ||
    fail "the unpacked runner exited with $?"
cmp -s "$out/play.jsonl" "$here/play.jsonl" || fail "the unpacked runner plays the golden game otherwise"
"$linux" --start-ms "$start" --frames 4 --script "$here/play.script" --shot "3:$out/linux-3.png" || fail "the Linux runner"
cmp -s "$out/windows-3.png" "$out/linux-3.png" || fail "the unpacked runner draws the first frames otherwise"

[ "$failures" -eq 0 ] && echo "the zip holds the game whole"
[ "$failures" -eq 0 ]
