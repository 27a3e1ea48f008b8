#!/usr/bin/env bash
# Another build's headless runner (the WebAssembly one on node, the Windows one under Wine)
# against the native one: on long scripted games of pseudo-random play (one across the clock
# wrap) the logs agree line for line, the shots byte for byte, and the replay files each
# records byte for byte, and each replays the other's; the sound each writes is the same mix.
# Usage: runners_agree.sh NATIVE-HEADLESS OTHER-HEADLESS NAME SOUND
#   NAME   what the other runner is called in the messages ("the WebAssembly runner")
#   SOUND  "same": every sample the same; "a-step": the same but where the two builds' Ogg
#          Vorbis decoders round the music a step apart
. "$(dirname "$0")/../e2e/lib.sh"
native="$1"; other="$2"; other_name="$3"; sound="$4"

# A player who walks about and reverses belts, each hold a few frames to a second long, and
# gives up with O near the end; the same numbers every run (a fixed linear congruential
# sequence).
make_script() {  # FRAMES SEED
    awk -v frames="$1" -v seed="$2" 'BEGIN {
        split("UP DOWN LEFT RIGHT Z Z", keys, " ")
        s = seed; f = 10
        while (f < frames) {
            s = (s * 1103515245 + 12345) % 2147483648; k = int(s / 65536) % 9
            s = (s * 1103515245 + 12345) % 2147483648; hold = 2 + int(s / 65536) % 60
            line = f
            if (k < 6) line = line " " keys[k + 1]
            if (k == 6) line = line " LEFT UP"
            if (k == 7) line = line " RIGHT DOWN"
            print line
            f += hold
        }
        print frames - 400 " O"
        print frames - 399
    }'
}

compare_game() {  # NAME START-MS FRAMES SEED
    local name="$1" start="$2" frames="$3" seed="$4" shots=() f side
    make_script "$frames" "$seed" > "$work/$name.script"
    for f in 1 2 60 $((frames / 7)) $((frames / 3)) $((frames / 2)) $((frames - 300)) $((frames - 1)); do
        shots+=("$f")
    done
    for side in native other; do
        mkdir -p "$work/$side"
        local args=(--start-ms "$start" --frames "$frames" --script "$work/$name.script"
                    --log "$work/$side/$name.jsonl" --record "$work/$side/$name.replay")
        for f in "${shots[@]}"; do args+=(--shot "$f:$work/$side/$name-$f.png"); done
        local runner="$native"
        [ "$side" = other ] && runner="$other"
        "$runner" "${args[@]}" || fail "$name: the $side runner exited with $?"
    done
    if cmp -s "$work/native/$name.jsonl" "$work/other/$name.jsonl"; then
        echo "$name: $(wc -l < "$work/native/$name.jsonl") log lines alike"
    else
        fail "$name: the logs differ; first differences:"
        diff "$work/native/$name.jsonl" "$work/other/$name.jsonl" | head -6 | cut -c1-300
    fi
    for f in "${shots[@]}"; do
        cmp -s "$work/native/$name-$f.png" "$work/other/$name-$f.png" || fail "$name: the shot of frame $f differs"
    done
    cmp -s "$work/native/$name.replay" "$work/other/$name.replay" || fail "$name: the recorded replays differ"
    # Each runner replays what the other recorded, to the same log.
    "$native" --replay "$work/other/$name.replay" --log "$work/native/$name.cross.jsonl" &&
        cmp -s "$work/native/$name.cross.jsonl" "$work/native/$name.jsonl" ||
        fail "$name: the native runner replays $other_name's recording differently"
    "$other" --replay "$work/native/$name.replay" --log "$work/other/$name.cross.jsonl" &&
        cmp -s "$work/other/$name.cross.jsonl" "$work/native/$name.jsonl" ||
        fail "$name: $other_name replays the native runner's recording differently"
}

compare_game long 123456 12000 7
compare_game wrap 4294950000 9000 2026

# The same mix from both: the same header and length, and every sample the same, or (SOUND
# a-step) but where the two builds' Ogg Vorbis decoders (Debian's libvorbis, and one built from
# its source with other flags, as for the web) round the music a step apart.
"$native" --frames 1000 --script "$work/long.script" --audio "$work/native.wav" || fail "--audio: the native runner"
"$other" --frames 1000 --script "$work/long.script" --audio "$work/other.wav" || fail "--audio: $other_name"
if ! cmp -s -n 44 "$work/native.wav" "$work/other.wav" ||
    [ "$(stat -c %s "$work/native.wav")" -ne "$(stat -c %s "$work/other.wav")" ]; then
    fail "--audio: the files differ in header or length"
else
    read -r differ furthest samples < <(paste <(od -An -v -td2 -w2 -j 44 "$work/native.wav") \
        <(od -An -v -td2 -w2 -j 44 "$work/other.wav") |
        awk '{ d = $1 - $2; if (d < 0) d = -d; if (d) n++; if (d > m) m = d } END { print n + 0, m + 0, NR }')
    echo "sound: $differ of $samples samples a step apart"
    if [ "$sound" = same ]; then
        [ "$differ" -eq 0 ] || fail "--audio: $differ of $samples samples differ, up to $furthest steps"
    else
        [ "$furthest" -le 1 ] || fail "--audio: samples $furthest steps apart"
        [ "$differ" -le $((samples / 1000)) ] || fail "--audio: $differ of $samples samples differ"
    fi
fi

[ "$failures" -eq 0 ] && echo "$other_name plays as the native one"
[ "$failures" -eq 0 ]
