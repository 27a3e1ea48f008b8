#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz, then fuzzes each reader in turn, starting from its generated seeds. libogg and
# libvorbis are compiled from Debian's pinned sources with the same coverage and sanitizers
# (scripts/source-libs.sh fuzz, once, into build-fuzz/deps), so the fuzzer sees inside the
# decoder, not only the game's reader around it.
#   scripts/fuzz.sh [SECONDS-PER-TARGET [TARGET...]]
# SECONDS-PER-TARGET defaults to 600; 0 means "ten million runs" instead of a time limit.
# TARGETs are among wav ogg bmp keynames script replay (all by default). FUZZ_JOBS (default 1, at
# most 4) runs that many fuzzing processes per target; FUZZ_ARGS adds libFuzzer options (say
# -max_len=8192: the decoder runs several times faster on short inputs). New inputs go to
# build-fuzz/fuzz/found/, findings to build-fuzz/fuzz/findings/TARGET/, a log per target beside them.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wav ogg bmp keynames script replay)
fuzz_jobs="${FUZZ_JOBS:-1}"
[ "$fuzz_jobs" -le 4 ] || fuzz_jobs=4

# libFuzzer's runtime comes with clang's runtime libraries; dpkg-source unpacks the sources.
bash scripts/setup.sh libclang-rt-dev dpkg-dev
build=build-fuzz
prefix="$(JOBS=4 bash scripts/source-libs.sh fuzz "$build" | tail -1)"
# A build folder configured against other copies of the libraries is configured afresh:
# pkg-config's answers stay in the cache.
cache="$build/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -q "^pkgcfg_lib_VORBISFILE_vorbisfile:FILEPATH=$prefix/" "$cache"; then
  rm -f "$cache"
fi
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" CC=clang CXX=clang++ cmake -S . -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERUMIA_FUZZ=ON -DPERUMIA_BENCH=OFF >/dev/null
for lib in VORBISFILE_vorbisfile VORBIS_vorbis VORBIS_ogg; do
  grep -q "^pkgcfg_lib_${lib}:FILEPATH=$prefix/lib/lib.*\.a$" "$cache" ||
    { echo "$0: the fuzz build did not find the instrumented ${lib#*_} in $prefix" >&2; exit 1; }
done
cmake --build "$build" -j 4 --target $(printf 'fuzz_%s ' "${targets[@]}")

# Leaks are findings too; tests/lsan.supp lists the known ones that are not the game's, and
# tests/fuzz/ubsan.supp the undefined behaviour upstream's libraries show on valid files.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_EXTRA:+:$ASAN_EXTRA}"
sanitizer_options
export UBSAN_OPTIONS="halt_on_error=1:$UBSAN_OPTIONS:suppressions=$PWD/tests/fuzz/ubsan.supp"
export SDL_AUDIODRIVER=dummy
# The readers take paths: each run writes its input to a file, in memory when it can.
[ -n "${TMPDIR:-}" ] || { [ -w /dev/shm ] && export TMPDIR=/dev/shm; } || true
status=0
for t in "${targets[@]}"; do
  found="$build/fuzz/found/$t"
  findings="$build/fuzz/findings/$t"
  mkdir -p "$found" "$findings"
  before="$(ls "$findings" | wc -l)"
  limit=(-max_total_time="$seconds")
  [ "$seconds" != 0 ] || limit=(-runs=10000000)
  echo "== fuzz_$t: ${limit[*]} ${FUZZ_ARGS:-}, $fuzz_jobs process(es)"
  args=("${limit[@]}" -artifact_prefix="$findings/" -print_final_stats=1 -timeout=25 -rss_limit_mb=3072)
  read -r -a extra <<< "${FUZZ_ARGS:-}"
  args+=("${extra[@]}")
  # Several processes keep going past a finding and collect them all; any finding fails the run.
  if [ "$fuzz_jobs" -gt 1 ]; then
    args+=(-fork="$fuzz_jobs" -ignore_crashes=1)
  fi
  if ! "$build/fuzz/fuzz_$t" "${args[@]}" "$found" "$build/fuzz/corpus/$t" \
      >"$build/fuzz/$t.log" 2>&1; then
    status=1
  fi
  grep -E "^stat::|^#[0-9]+: cov|^#[0-9]+ +DONE|ERROR|SUMMARY|Done [0-9]+ runs|INFO: fuzzed for" \
    "$build/fuzz/$t.log" | tail -8 || true
  ls "$findings" | sed "s|^|finding: $findings/|"
  [ "$(ls "$findings" | wc -l)" -eq "$before" ] || status=1
done
exit $status
