#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: in the Release build, and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs="$(nproc)"
# No sound card is needed: OpenAL Soft renders to its null output, the tests to loopback.
export ALSOFT_DRIVERS=null

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERUMIA_SANITIZE=ON -DPERUMIA_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
