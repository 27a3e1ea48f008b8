#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
# No sound card is needed: OpenAL Soft renders to its null output, the tests to loopback.
export ALSOFT_DRIVERS=null
ctest --test-dir build --output-on-failure -j "$jobs"
