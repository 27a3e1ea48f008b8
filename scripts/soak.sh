#!/usr/bin/env bash
# One simulated hour of play with random keys (225,000 frames), and a long run across the wrap
# of the 32-bit clock: once in the Release build, where resident memory must stay flat, and
# once under AddressSanitizer and UndefinedBehaviorSanitizer, where nothing may be reported.
# `soak.sh window [MINUTES]` instead plays the real game in a window under Xvfb for an hour
# (or MINUTES) with random keys, its memory sampled every 10 s into build/window-soak.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
if [ "${1:-}" = window ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j "$jobs" --target perumia
    exec tests/soak/window_soak.sh build "${2:-60}" build/window-soak.txt
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target perumia-headless perumia-soak
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERUMIA_SANITIZE=ON -DPERUMIA_BENCH=OFF
cmake --build build-sanitize -j "$jobs" --target perumia-headless perumia-soak
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# AddressSanitizer holds freed memory back for a while; a small hold keeps the memory check fair.
export ASAN_OPTIONS="quarantine_size_mb=8"
for build in build build-sanitize; do
    "$build/tests/perumia-soak" "$build/perumia-headless" --frames 225000 --seed 1
    "$build/tests/perumia-soak" "$build/perumia-headless" --frames 60000 --start-ms 4294960000 --seed 2
done
