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
. "$(dirname "$0")/lib.sh"
case "${1:-}" in
  "" | test) ;;
  *) echo "usage: $0 [test]" >&2; exit 2 ;;
esac
# MinGW-w64 with its -posix compilers, Wine to run the result, fontconfig's fc-match to find the
# face that is packed with the data, a Japanese face for Wine's message box, a stand-in for
# Windows' Courier New in Wine's fonts folder, and what reads the programs' resources back.
bash scripts/setup.sh mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 fontconfig \
  fonts-ipafont-gothic fonts-liberation python3-pefile icoutils
out=build-windows

# The data generator and the Linux headless runner, natively; the libraries; the build, with
# MinGW-w64's toolchain.
build_host "$out" perumia-datagen perumia-headless
prefix="$(pinned_libraries windows "$out")"
configure_cross "$out" "$prefix" -- -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DPERUMIA_WERROR=ON \
  -DPERUMIA_LINUX_RUNNER="$PWD/$out/host/perumia-headless"
cmake --build "$out" -j "$jobs"
if [ "${1:-}" = test ]; then
  ctest --test-dir "$out" --output-on-failure -j "$jobs"
fi
