#!/usr/bin/env bash
# Builds the Release build and runs every benchmark on one core, from the build folder (the
# game's benchmarks read data/ there). Extra arguments go to each benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
cd build
for bench in bench/bench_*; do
    [ -x "$bench" ] && [ -f "$bench" ] || continue
    echo "== $bench"
    taskset -c 0 "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
done
