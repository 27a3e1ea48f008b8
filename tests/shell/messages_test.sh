#!/usr/bin/env bash
# What the player is told, as the player starts the runner and the game: every fault is one
# line on stderr naming the file or the device and the reason (data missing or broken, no
# sound driver, no sound card, without the sound library's own lines), outside bytes are
# quoted a few dozen at most with their control characters escaped, and the command lines say
# an unknown option, take plain decimal numbers and name their limits; --help prints the usage.
# Usage: messages_test.sh BUILD_DIR TESTS_DIR
. "$(dirname "$0")/../e2e/lib.sh"
build="$(cd "$1" && pwd)"; tests="$(cd "$2" && pwd)"

# A copy of the game's folder to break, and a short replay to run the window game on.
mkdir "$work/game" "$work/nodata" "$work/runtime"
cp "$build/perumia" "$build/perumia-headless" "$work/game/"
cp "$build/perumia" "$build/perumia-headless" "$work/nodata/"
cp -r "$build/data" "$work/game/"
head -c 10 "$build/data/hit.wav" >"$work/game/data/hit.wav"
"$build/perumia-headless" --frames 30 --record "$work/short.replay" || fail "the recording run"
# A replay whose clock step is 10 MB long, and one whose reading speaks to the terminal.
{ echo "perumia-replay 1"; head -c 10000000 /dev/zero | tr '\0' 7; printf 'x\n'; } >"$work/huge.replay"
printf 'perumia-replay 1\n0 C0 \033[31mred\033]0;title\007 .\n' >"$work/escape.replay"

nosound=(env ALSA_CONFIG_PATH="$tests/nosound/asound.conf" XDG_RUNTIME_DIR="$work/runtime" SDL_VIDEODRIVER=dummy)
window=(env SDL_VIDEODRIVER=dummy XDG_RUNTIME_DIR="$work/runtime")
noscreen=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime")
# name % exit code % lines on stderr % what they say (grep -E) % the command
cases=(
    "broken sound%0%1%^perumia: cannot load the sound .*data/hit.wav \(not a sound the game reads%$work/game/perumia-headless --frames 5"
    "no data folder%0%23%^perumia: cannot load the (sound|picture|key names) .*\((missing|missing, as is .*)\); the game goes on without it$%$work/nodata/perumia-headless --frames 5"
    "no such sound driver%0%1%^perumia: no sound: the sound driver nosuch did not start%${window[*]} SDL_AUDIODRIVER=nosuch $build/perumia --replay $work/short.replay"
    "no sound card%0%1%^perumia: no sound: the sound device did not open \(driver alsa: .*\); the game plays silent$%${nosound[*]} $build/perumia --replay $work/short.replay"
    "a 10 MB field%2%1%^.{20,200}$%$build/perumia-headless --replay $work/huge.replay"
    "escapes in a replay%2%1%line 2: unknown reading '\\\\x1b\[31mred\\\\x1b\]0;title\\\\x07'%$build/perumia-headless --replay $work/escape.replay"
    "the game's --help%0%0%%${noscreen[*]} $build/perumia --help"
    "the game's unknown option%2%1%^perumia: unknown option --bogus \(perumia --help says the options\)$%${noscreen[*]} $build/perumia --bogus"
    "the runner's unknown option%2%1%^perumia-headless: unknown option --bogus \(perumia-headless --help says the options\)$%$build/perumia-headless --bogus 5"
    "octal frames%2%1%--frames takes a plain decimal number from 1 to 2147483647%$build/perumia-headless --frames 010"
    "hex frames%2%1%--frames takes a plain decimal number from 1 to 2147483647%$build/perumia-headless --frames 0x10"
    "signed frames%2%1%--frames takes a plain decimal number from 1 to 2147483647%$build/perumia-headless --frames +5"
    "frames past the limit%2%1%--frames takes a plain decimal number from 1 to 2147483647%$build/perumia-headless --frames 2147483648"
    "a signed start%2%1%--start-ms takes a plain decimal number from 0 to 4294967295%$build/perumia-headless --start-ms -1"
    "a shot at frame 07%2%1%--shot takes N:FILE.png, N a plain decimal%$build/perumia-headless --shot 07:$work/x.png"
)
for case in "${cases[@]}"; do
    IFS='%' read -r name code lines said command <<<"$case"
    # shellcheck disable=SC2086
    (cd "$work" && exec $command) >"$work/out" 2>"$work/err"; got=$?
    [ "$got" -eq "$code" ] || fail "$name: exit $got, not $code: $(head -c 300 "$work/err")"
    [ "$(wc -l <"$work/err")" -eq "$lines" ] || fail "$name: $(wc -l <"$work/err") lines, not $lines: $(head -c 600 "$work/err")"
    [ -z "$said" ] || [ "$(grep -cE -- "$said" "$work/err")" -ge 1 ] || fail "$name: said $(head -c 300 "$work/err")"
    grep -q "$(printf '\033')" "$work/err" && fail "$name: an escape reached the terminal"
    grep -q "ALSA lib" "$work/err" && fail "$name: the sound library spoke"
done
# --help prints the usage on stdout, and opens no window (with no display that would be 255).
"${noscreen[@]}" "$build/perumia" --help | grep -q "^usage: perumia \[--record FILE\]" || fail "--help: no usage"

[ "$failures" -eq 0 ] && echo "messages test passed"
[ "$failures" -eq 0 ]
