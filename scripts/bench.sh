#!/usr/bin/env bash
# Builds the Release build and runs every benchmark on one core, from the build folder (the
# game's benchmarks read data/ there). Extra arguments go to each benchmark program. Where the
# browser build's site is built (bash scripts/web.sh) and chromium is installed, then runs the
# browser benchmark too: the site in Chromium with its processor throttled 1×, 4×, 6× and 8×
# (bench/web/throttle.mjs).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
configure_release build
cmake --build build -j "$jobs"
(
  cd build
  for bench in bench/bench_*; do
    [ -x "$bench" ] && [ -f "$bench" ] || continue
    echo "== $bench"
    taskset -c 0 "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
  done
)
if [ -f build-web/www/index.html ] && { [ -n "${PERUMIA_CHROMIUM:-}" ] || command -v chromium >/dev/null; }; then
  echo "== bench/web/throttle.mjs"
  PERUMIA_WEB_MODULES="$(bash tests/web/modules.sh build/web-test-modules)" node bench/web/throttle.mjs build-web/www
else
  echo "== bench/web/throttle.mjs: skipped (no build-web/www: bash scripts/web.sh; or no chromium)"
fi
