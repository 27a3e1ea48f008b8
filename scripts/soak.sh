#!/usr/bin/env bash
# One simulated hour of play with random keys (225,000 frames), then a run across the wrap
# of the 32-bit clock. Usage: scripts/soak.sh [BUILD_DIR]   (default: the sanitizer build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-sanitize}"
if [ ! -d "$build" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERUMIA_SANITIZE=ON -DPERUMIA_BENCH=OFF
fi
cmake --build "$build" -j "$(nproc)" --target perumia-headless perumia-soak
export ALSOFT_DRIVERS=null LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
"$build/tests/perumia-soak" "$build/perumia-headless" --frames 225000 --seed 1
"$build/tests/perumia-soak" "$build/perumia-headless" --frames 60000 --start-ms 4294960000 --seed 2
