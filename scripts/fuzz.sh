#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz, then fuzzes each reader in turn, starting from its generated seeds.
#   scripts/fuzz.sh [SECONDS-PER-TARGET [TARGET...]]
# SECONDS-PER-TARGET defaults to 600; 0 means "ten million runs" instead of a time limit.
# TARGETs are among wav ogg bmp keynames script replay (all by default). FUZZ_JOBS (default 1, at
# most 4) runs that many fuzzing processes per target. New inputs go to build-fuzz/fuzz/found/,
# findings to build-fuzz/fuzz/findings/TARGET/, a log per target beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wav ogg bmp keynames script replay)
jobs="${FUZZ_JOBS:-1}"
[ "$jobs" -le 4 ] || jobs=4

bash scripts/setup.sh
# libFuzzer's runtime comes with clang's runtime libraries.
if ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q 'ok installed'; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq libclang-rt-dev
fi
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERUMIA_FUZZ=ON \
  -DPERUMIA_BENCH=OFF >/dev/null
cmake --build "$build" -j 4 --target $(printf 'fuzz_%s ' "${targets[@]}")

# Leaks are findings too; the ones in system libraries' one-time set-up are listed there.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_EXTRA:+:$ASAN_EXTRA}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
# The readers take paths: each run writes its input to a file, in memory when it can.
[ -n "${TMPDIR:-}" ] || { [ -w /dev/shm ] && export TMPDIR=/dev/shm; } || true
status=0
for t in "${targets[@]}"; do
  found="$build/fuzz/found/$t"
  findings="$build/fuzz/findings/$t"
  mkdir -p "$found" "$findings"
  limit=(-max_total_time="$seconds")
  [ "$seconds" != 0 ] || limit=(-runs=10000000)
  echo "== fuzz_$t: ${limit[*]}, $jobs process(es)"
  args=("${limit[@]}" -artifact_prefix="$findings/" -print_final_stats=1 -timeout=25 -rss_limit_mb=3072)
  # Several processes, or the Ogg reader: keep going past a finding and collect them all
  # (the system's libvorbis has a known division by zero on crafted codebooks).
  if [ "$jobs" -gt 1 ] || [ "$t" = ogg ]; then
    args+=(-fork="$jobs" -ignore_crashes=1)
  fi
  if ! "$build/fuzz/fuzz_$t" "${args[@]}" "$found" "$build/fuzz/corpus/$t" \
      >"$build/fuzz/$t.log" 2>&1; then
    status=1
  fi
  grep -E "^stat::|^#[0-9]+ +DONE|ERROR|SUMMARY|Done [0-9]+ runs" "$build/fuzz/$t.log" | tail -8 || true
  ls "$findings" | sed "s|^|finding: $findings/|" || true
done
exit $status
