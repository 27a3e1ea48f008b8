#!/usr/bin/env bash
# Builds the game (with its data generator and data, not the tests or benchmarks) and starts it.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bash scripts/setup.sh
configure_release build
cmake --build build -j "$jobs" --target perumia
exec ./build/perumia "$@"
