#!/usr/bin/env bash
# Builds the game (with its data generator and data, not the tests or benchmarks) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "${JOBS:-$(nproc)}" --target perumia
exec ./build/perumia "$@"
