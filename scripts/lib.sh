# What the build scripts share, each said once. Sourced first (`. "$(dirname "$0")/lib.sh"`):
# it goes to the top of the tree, where every folder below is named from, and sets `jobs`, how
# many compilers and tests run at once (JOBS, or every core). It sets no shell options: each
# script keeps its own.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${JOBS:-$(nproc)}"

# configure_release FOLDER [CMAKE-OPTIONS...]: the Release build in FOLDER (build for the game
# and its tests; FOLDER/host for the tools a cross build runs natively).
configure_release() {
  local folder="$1"
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release "$@"
}

# configure_sanitize FOLDER [CMAKE-OPTIONS...]: the build with AddressSanitizer and
# UndefinedBehaviorSanitizer (any undefined behaviour ends the program), with its debug lines;
# no benchmarks, whose timings would mean nothing there.
configure_sanitize() {
  local folder="$1"
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERUMIA_SANITIZE=ON -DPERUMIA_BENCH=OFF "$@"
}

# What the sanitizers say, for every program run after: LeakSanitizer passes over the leaks of
# others' libraries that tests/lsan.supp lists, and an undefined behaviour comes with its stack.
sanitizer_options() {
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1"
}

# A cross build (web.sh, windows.sh) in OUT: the game's tools built natively in OUT/host, the
# libraries from Debian's pinned sources (scripts/source-libs.sh SYSTEM, cached in OUT/deps),
# then the build itself configured against those libraries alone.

# build_host OUT TARGET...: the native Release build of TARGETs (the data generator, and what
# else the cross build's tests run) in OUT/host, quietly.
build_host() {
  local out="$1"
  shift
  configure_release "$out/host" -DPERUMIA_TESTS=OFF -DPERUMIA_BENCH=OFF >/dev/null &&
    cmake --build "$out/host" -j "$jobs" --target "$@" >/dev/null
}

# pinned_libraries SYSTEM OUT: builds SYSTEM's libraries once into OUT/deps and prints the
# folder they are installed in.
pinned_libraries() {
  bash scripts/source-libs.sh "$1" "$2" | tail -1
}

# configure_cross OUT PREFIX [CONFIGURE-WRAPPER] -- [CMAKE-OPTIONS...]: configures the Release
# cross build OUT, quietly, finding only the libraries in PREFIX (pkg-config must not offer the
# machine's own), with the data generator of OUT/host; CONFIGURE-WRAPPER (emcmake) runs cmake
# where the toolchain needs it.
configure_cross() {
  local out="$1" prefix="$2"
  shift 2
  local wrapper=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    wrapper+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig" \
    "${wrapper[@]}" cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DPERUMIA_BENCH=OFF \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DPERUMIA_HOST_DATAGEN="$PWD/$out/host/tools/datagen/perumia-datagen" \
    "$@" >/dev/null
}
