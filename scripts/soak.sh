#!/usr/bin/env bash
# One simulated hour of play with random keys (225,000 frames), and a long run across the wrap
# of the 32-bit clock: once in the Release build, where resident memory must stay flat, and
# once under AddressSanitizer and UndefinedBehaviorSanitizer, where nothing may be reported.
# `soak.sh window [MINUTES]` instead plays the real game in a window under Xvfb for an hour
# (or MINUTES) with random keys, its memory sampled every 10 s into build/window-soak.txt.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
if [ "${1:-}" = window ]; then
    configure_release build
    cmake --build build -j "$jobs" --target perumia
    exec tests/soak/window_soak.sh build "${2:-60}" build/window-soak.txt
fi
configure_release build
cmake --build build -j "$jobs" --target perumia-headless perumia-soak
configure_sanitize build-sanitize
cmake --build build-sanitize -j "$jobs" --target perumia-headless perumia-soak
sanitizer_options
# AddressSanitizer holds freed memory back for a while; a small hold keeps the memory check fair.
export ASAN_OPTIONS="quarantine_size_mb=8"
for build in build build-sanitize; do
    "$build/tests/perumia-soak" "$build/perumia-headless" --frames 225000 --seed 1
    "$build/tests/perumia-soak" "$build/perumia-headless" --frames 60000 --start-ms 4294960000 --seed 2
done
