#!/usr/bin/env bash
# Writes the golden replay logs anew from the current build, after a change of behaviour that
# is meant. Review the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target perumia-headless
grep -v '^#' tests/golden/scripted.txt | while read -r name start frames; do
    tests/golden/golden_test.sh "$build/perumia-headless" "$name" "$start" "$frames" --update
done
for replay in tests/golden/*.replay; do
    tests/golden/golden_test.sh "$build/perumia-headless" "$(basename "$replay" .replay)" replay --update
done
git diff --stat tests/golden
