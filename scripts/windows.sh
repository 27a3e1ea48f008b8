#!/usr/bin/env bash
# Builds the game for 64-bit Windows in build-windows/ with Debian's MinGW-w64, and runs it
# under Debian's Wine:
#
#   bash scripts/windows.sh        builds build-windows/perumia.exe, perumia-headless.exe, the
#                                  data, and perumia-windows.zip, which a player unpacks and
#                                  double-clicks
#   bash scripts/windows.sh test   builds, then runs the Windows build's tests under Wine
#
# The toolchain is cmake/mingw-w64.cmake (the -posix compilers, everything linked static); the
# libraries come from Debian's pinned sources (scripts/source-libs.sh windows, cached in
# build-windows/deps); the data generator, and the Linux headless runner the tests hold the
# Windows one to, are built natively (build-windows/host). A second run rebuilds only what
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "" | test) ;;
  *) echo "usage: $0 [test]" >&2; exit 2 ;;
esac
# MinGW-w64 with its -posix compilers, Wine to run the result, fontconfig's fc-match to find the
# face that is packed with the data, a Japanese face for Wine's message box, a stand-in for
# Windows' Courier New in Wine's fonts folder, and what reads the programs' resources back.
bash scripts/setup.sh mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 fontconfig \
  fonts-ipafont-gothic fonts-liberation python3-pefile icoutils
jobs="${JOBS:-$(nproc)}"
out=build-windows

# The data generator and the Linux headless runner, natively.
cmake -S . -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DPERUMIA_TESTS=OFF -DPERUMIA_BENCH=OFF >/dev/null
cmake --build "$out/host" -j "$jobs" --target perumia-datagen perumia-headless >/dev/null

prefix="$(bash scripts/source-libs.sh windows "$out" | tail -1)"
# Only the libraries built for Windows: pkg-config must not offer the machine's own.
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DPERUMIA_BENCH=OFF -DPERUMIA_WERROR=ON -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DPERUMIA_HOST_DATAGEN="$PWD/$out/host/tools/datagen/perumia-datagen" \
  -DPERUMIA_LINUX_RUNNER="$PWD/$out/host/perumia-headless" >/dev/null
cmake --build "$out" -j "$jobs"
if [ "${1:-}" = test ]; then
  ctest --test-dir "$out" --output-on-failure -j "$jobs"
fi
