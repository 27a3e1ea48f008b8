#!/usr/bin/env bash
# Scripted games recorded headless and replayed: the same log line for line, the same frames
# and the same sound, across the wrap of the 32-bit clock too, and a game on the pad; a replay
# of a replay is the same file. Bad replay files are refused with exit 2, by the game before
# any window opens.
# Usage: replay_headless_test.sh BUILD_DIR GOLDEN_DIR
. "$(dirname "$0")/../e2e/lib.sh"
build="$1"; golden="$2"
headless="$build/perumia-headless"

for game in "play 777777 3000 1200" "wrap 4294960000 2000 500"; do
    read -r name start frames shot <<<"$game"
    "$headless" --start-ms "$start" --frames "$frames" --script "$golden/$name.script" --record "$work/$name.replay" \
        --log "$work/$name.jsonl" --shot "$shot:$work/$name.png" --audio "$work/$name.wav" || fail "$name: recording run"
    head -1 "$work/$name.replay" | grep -qx 'perumia-replay 1' || fail "$name: no format line"
    [ "$(wc -l <"$work/$name.replay")" -eq $((frames + 3)) ] || fail "$name: not one line per frame"
    cmp -s "$work/$name.jsonl" "$golden/$name.jsonl" || fail "$name: recording changed the game"
    "$headless" --replay "$work/$name.replay" --log "$work/$name.again.jsonl" --shot "$shot:$work/$name.again.png" \
        --audio "$work/$name.again.wav" --record "$work/$name.again.replay" || fail "$name: replay run"
    cmp "$work/$name.jsonl" "$work/$name.again.jsonl" || fail "$name: the replay's log differs"
    cmp -s "$work/$name.png" "$work/$name.again.png" || fail "$name: frame $shot differs"
    cmp -s "$work/$name.wav" "$work/$name.again.wav" || fail "$name: the sound differs"
    cmp -s "$work/$name.replay" "$work/$name.again.replay" || fail "$name: a replay of the replay is another file"
done
grep -q '^4294960000 ' "$work/wrap.replay" || fail "wrap: the first reading is not the start"

# A game played on the pad by the script, across the wrap: a pad reading on the line of each
# frame where the pad changed and nowhere else; the replay plays the same game.
printf '10 pad up\n30 pad\n40 pad south\n44 pad\n50 pad stick -32768 0\n65 pad\n70 pad down right\n80 pad\n' \
    >"$work/pad.script"
"$headless" --start-ms 4294966000 --frames 200 --script "$work/pad.script" --record "$work/pad.replay" \
    --log "$work/pad.jsonl" || fail "pad: recording run"
grep -q '"player":{"x":320,"y":160' "$work/pad.jsonl" || fail "pad: the d-pad did not walk the player"
pads="$(grep -no ' P[^ ]*' "$work/pad.replay" | tr -d ' ' | tr '\n' ' ')"
[ "$pads" = "12:P+u 32:P-u 42:P+s 46:P-s 52:Px-32768 67:Px0 72:P+d+r 82:P-d-r " ] || fail "pad: the pad readings are $pads"
"$headless" --replay "$work/pad.replay" --log "$work/pad.again.jsonl" || fail "pad: replay run"
cmp "$work/pad.jsonl" "$work/pad.again.jsonl" || fail "pad: the replay's log differs"

# The colour aid changes drawing alone. With it every golden game plays to its checked-in log,
# a scripted game's recording is the very file recorded without it, a recording made with it
# replays without it to the same log and the plain frames, and the frames with it differ.
while read -r name start frames; do
    "$headless" --colour-aid --start-ms "$start" --frames "$frames" --script "$golden/$name.script" \
        --record "$work/$name.aid.replay" --log "$work/$name.aid.jsonl" || fail "$name: run with the colour aid"
    cmp -s "$work/$name.aid.jsonl" "$golden/$name.jsonl" || fail "$name: the colour aid changed the game"
done < <(grep -v '^#' "$golden/scripted.txt")
for replay in "$golden"/*.replay; do
    name="$(basename "$replay" .replay)"
    "$headless" --colour-aid --replay "$replay" --log "$work/$name.aid.jsonl" || fail "$name: replay with the colour aid"
    cmp -s "$work/$name.aid.jsonl" "$golden/$name.jsonl" || fail "$name: the colour aid changed the replayed game"
done
for game in "play 1200" "wrap 500"; do
    read -r name shot <<<"$game"
    cmp -s "$work/$name.aid.replay" "$work/$name.replay" || fail "$name: the colour aid changed the recording"
    "$headless" --replay "$work/$name.aid.replay" --log "$work/$name.aid.again.jsonl" --shot "$shot:$work/$name.plain.png" \
        || fail "$name: replay of the aided game"
    cmp -s "$work/$name.aid.again.jsonl" "$golden/$name.jsonl" || fail "$name: the aided recording replays another game"
    cmp -s "$work/$name.plain.png" "$work/$name.png" || fail "$name: the aided recording replays to other frames"
    "$headless" --colour-aid --replay "$work/$name.replay" --shot "$shot:$work/$name.aided.png" || fail "$name: aided replay"
    cmp -s "$work/$name.aided.png" "$work/$name.png" && fail "$name: frame $shot looks the same with the colour aid"
done
# And in the window (SDL's dummy video driver): the game it records with the aid is the same file.
SDL_VIDEODRIVER=dummy XDG_RUNTIME_DIR="$work" "$build/perumia" --colour-aid --replay "$work/play.replay" \
    --record "$work/window.aid.replay" --log "$work/window.aid.jsonl" || fail "the window game with the colour aid"
cmp -s "$work/window.aid.jsonl" "$golden/play.jsonl" || fail "the window game: the colour aid changed the game"
cmp -s "$work/window.aid.replay" "$work/play.replay" || fail "the window game: the colour aid changed the recording"

# --frames cuts a replay short: the first lines of the same log.
"$headless" --replay "$work/play.replay" --frames 100 --log "$work/short.jsonl" || fail "short replay"
cmp -s "$work/short.jsonl" <(head -99 "$work/play.jsonl") || fail "--frames 100: not the log's first 99 lines"

# A shot past the end of a replay is said, and the exit code is 1; the frames it has are shot.
"$headless" --replay "$work/play.replay" --shot "5000:$work/never.png" --shot "3000:$work/last.png" \
    2>"$work/never.err"; code=$?
[ "$code" -eq 1 ] || fail "a shot past the end: exit $code"
grep -q "frame 5000 was never shown (the run ended at frame 3000)" "$work/never.err" \
    || fail "a shot past the end: $(cat "$work/never.err")"
[ ! -e "$work/never.png" ] && [ -s "$work/last.png" ] || fail "a shot past the end: the wrong shots written"

# A replay file that cannot be written is refused in one line before the game starts (exit 2),
# by the runner and by the game in its window (SDL's dummy video driver).
"$headless" --start-ms 777777 --frames 3000 --script "$golden/play.script" --record "$work/no/such/folder.replay" \
    --log "$work/unrecorded.jsonl" 2>"$work/unrecorded.err"; code=$?
[ "$code" -eq 2 ] || fail "unwritable replay: the runner exited $code"
[ "$(wc -l <"$work/unrecorded.err")" -eq 1 ] && grep -q -- '--record: cannot write .*folder.replay (No such file or directory)' \
    "$work/unrecorded.err" || fail "unwritable replay: the runner said: $(cat "$work/unrecorded.err")"
[ -e "$work/unrecorded.jsonl" ] && fail "unwritable replay: the runner wrote its log"
"$headless" --replay "$work/play.replay" --frames 100 --record "$work/first100.replay" || fail "first 100 frames"
SDL_VIDEODRIVER=dummy XDG_RUNTIME_DIR="$work" "$build/perumia" --replay "$work/first100.replay" \
    --record "$work/no/such/folder.replay" --log "$work/unrecorded.jsonl" 2>"$work/unrecorded.err"; code=$?
[ "$code" -eq 2 ] || fail "unwritable replay: the game exited $code"
[ "$(grep -c 'perumia: --record: cannot write' "$work/unrecorded.err")" -eq 1 ] \
    || fail "unwritable replay: the game did not say it once: $(cat "$work/unrecorded.err")"
[ -e "$work/unrecorded.jsonl" ] && fail "unwritable replay: the game wrote its log"

# Refused: exit 2 with the line and the reason, from the runner and from the game, which
# opens no window (with no display it would exit 255 saying so).
head -c 5000 "$work/play.replay" >"$work/cut.replay"
sed '5s/^0 16/0 17/' "$work/play.replay" >"$work/damaged.replay"
printf 'GIF89a\n' >"$work/foreign.replay"
for bad in "cut:line 3[0-9][0-9]: the file stops without its end line" \
           "damaged:line 3003: the checksum does not match" "foreign:line 1: not a perumia replay"; do
    file="$work/${bad%%:*}.replay"; reason="${bad#*:}"
    "$headless" --replay "$file" --log "$work/refused.jsonl" 2>"$work/refused.err"; code=$?
    [ "$code" -eq 2 ] || fail "${bad%%:*}: the runner exited $code"
    grep -q "$reason" "$work/refused.err" || fail "${bad%%:*}: the runner said: $(cat "$work/refused.err")"
    SDL_VIDEODRIVER=x11 DISPLAY= XDG_RUNTIME_DIR="$work" "$build/perumia" --replay "$file" 2>"$work/refused.err"; code=$?
    [ "$code" -eq 2 ] || fail "${bad%%:*}: the game exited $code"
    grep -q "perumia: .*$reason" "$work/refused.err" || fail "${bad%%:*}: the game said: $(cat "$work/refused.err")"
done
# A sealed replay that does not fit the game (a frame's readings swapped) stops it with the
# line and exit 1, in the runner and in the game (in a window of SDL's dummy video driver).
# gzip's trailer holds the CRC-32 of its input, the checksum of the end line.
body="$(head -n -1 "$work/play.replay" | sed '100s/^0 16 0 0 K \.$/0 16 0 0 . K/')"
crc="$(printf '%s\n' "$body" | gzip -c | tail -c8 | head -c4 | od -An -tx1 | awk '{print $4 $3 $2 $1}')"
printf '%s\nend %d %s\n' "$body" "$(($(printf '%s\n' "$body" | wc -l) - 2))" "$crc" >"$work/unfit.replay"
cmp -s "$work/unfit.replay" "$work/play.replay" && fail "unfit: the replay was not changed"
"$headless" --replay "$work/unfit.replay" --log "$work/unfit.jsonl" 2>"$work/unfit.err"; code=$?
[ "$code" -eq 1 ] && grep -q "does not fit this game at line 100" "$work/unfit.err" \
    || fail "unfit: the runner exited $code: $(cat "$work/unfit.err")"
SDL_VIDEODRIVER=dummy XDG_RUNTIME_DIR="$work" "$build/perumia" --replay "$work/unfit.replay" 2>"$work/unfit.err"; code=$?
[ "$code" -eq 1 ] && grep -q "perumia: the replay does not fit this game at line 100" "$work/unfit.err" \
    || fail "unfit: the game exited $code: $(cat "$work/unfit.err")"
"$headless" --replay "$work/play.replay" --script "$golden/play.script" 2>/dev/null && fail "--replay took a script too"
"$headless" --replay "$work" 2>"$work/refused.err"; code=$?
[ "$code" -eq 2 ] && grep -q "cannot be read" "$work/refused.err" || fail "a folder as a replay: exit $code"
# A replay comes through a pipe as well as from a file.
"$headless" --replay <(cat "$work/play.replay") --frames 100 --log "$work/piped.jsonl" || fail "a piped replay"
cmp -s "$work/piped.jsonl" "$work/short.jsonl" || fail "a piped replay is another game"

if [ "$failures" -eq 0 ]; then echo "headless replay test passed"; fi
[ "$failures" -eq 0 ]
