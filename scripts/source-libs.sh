#!/usr/bin/env bash
# Builds the libraries the game links from Debian's pinned source packages (fetched by
# scripts/debian-source.sh), for the builds that cannot use the system's own copies.
#
#   bash scripts/source-libs.sh KIND BUILD_DIR
#
# KIND is one of
#   web      Emscripten (emcmake): zlib, libpng, freetype, libogg, libvorbis, libsamplerate
#   windows  64-bit Windows with MinGW-w64 (cmake/mingw-w64.cmake): zlib, libpng, freetype,
#            libogg, libvorbis, SDL2, libsamplerate, GoogleTest
#   fuzz     clang with -fsanitize=fuzzer-no-link,address,undefined: libogg, libvorbis
#            (link the program with -fsanitize=address,undefined, and -fsanitize=fuzzer for the
#            fuzz targets)
#
# Static libraries, their headers and pkg-config files go to the prefix BUILD_DIR/deps/KIND
# (include/, lib/, lib/pkgconfig/); the script prints that prefix as its last line. Use it with
#   PKG_CONFIG_PATH=PREFIX/lib/pkgconfig cmake ...      (pkg_check_modules finds them first)
# Sources are kept in BUILD_DIR/deps/src, build trees in BUILD_DIR/deps/build-KIND. Each library
# is built once: a second run finds its stamp in the prefix and does nothing. The stamp holds a
# checksum of this script and of the source pins, so a change to either rebuilds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

usage() { echo "usage: $0 web|windows|fuzz BUILD_DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
kind="$1"
case "$kind" in
  web) libs=(zlib libpng1.6 freetype libogg libvorbis libsamplerate) ;;
  windows) libs=(zlib libpng1.6 freetype libogg libvorbis libsdl2 libsamplerate googletest) ;;
  fuzz) libs=(libogg libvorbis) ;;
  *) usage ;;
esac
build_dir="$(mkdir -p "$2" && cd "$2" && pwd)"
deps="$build_dir/deps"
prefix="$deps/$kind"
trees="$deps/build-$kind"
jobs="${JOBS:-$(nproc)}"
toolchain="$(cd "$here/../cmake" && pwd)/mingw-w64.cmake"
stamped=("$0" "$here/debian-source.sh")
[ "$kind" = windows ] && stamped+=("$toolchain")
key="$(cat "${stamped[@]}" | sha256sum | cut -c1-16)"

all_built=1
for name in "${libs[@]}"; do
  [ "$(cat "$prefix/.built-$name" 2>/dev/null)" = "$key" ] || all_built=0
done
if [ $all_built -eq 1 ]; then
  echo "$prefix"
  exit 0
fi

cross=()
case "$kind" in
  web)
    command -v emcmake >/dev/null || { echo "$0: needs emcmake (Debian package emscripten)" >&2; exit 1; }
    # Debian's emscripten runs its tools on node with Debian's own node modules.
    export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
    wrap=(emcmake)
    flags="-O2"
    ;;
  windows)
    command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
      { echo "$0: needs x86_64-w64-mingw32-g++-posix (Debian package g++-mingw-w64-x86-64-posix)" >&2; exit 1; }
    wrap=()
    cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    # SDL names its source files in messages (__FILE__): the build folder's path would travel in
    # the program, and two clones would make different bytes.
    flags="-O2 -ffile-prefix-map=$deps/src=src"
    ;;
  fuzz)
    command -v clang >/dev/null || { echo "$0: needs clang" >&2; exit 1; }
    export CC=clang CXX=clang++
    wrap=()
    # UndefinedBehaviorSanitizer reports in the libraries and goes on (the encoder shifts negative
    # values left on purpose); UBSAN_OPTIONS=halt_on_error=1 makes every report stop the run.
    flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined"
    ;;
esac

# The sources; debian-source.sh prints one folder per name, in order.
mapfile -t sources < <(bash "$here/debian-source.sh" "$deps" "${libs[@]}")
mkdir -p "$prefix" "$trees"

build() {  # NAME SOURCE-FOLDER CMAKE-ARGS...
  local name="$1" src="$2"
  shift 2
  [ "$(cat "$prefix/.built-$name" 2>/dev/null)" = "$key" ] && return
  echo "== $kind: $name" >&2
  rm -rf "${trees:?}/$name"
  "${wrap[@]}" cmake -S "$src" -B "$trees/$name" "${cross[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$flags ${extra_flags:-}" -DCMAKE_CXX_FLAGS="$flags ${extra_flags:-}" -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_EXE_LINKER_FLAGS="${link_flags:-}" "$@" >"$trees/$name.log" 2>&1 ||
    { tail -30 "$trees/$name.log" >&2; echo "$0: $name: configure failed" >&2; exit 1; }
  cmake --build "$trees/$name" -j "$jobs" ${target:+--target "$target"} >>"$trees/$name.log" 2>&1 &&
    cmake --install "$trees/$name" >>"$trees/$name.log" 2>&1 ||
    { tail -30 "$trees/$name.log" >&2; echo "$0: $name: build failed" >&2; exit 1; }
  echo "$key" > "$prefix/.built-$name"
}

[ "$kind" = fuzz ] && link_flags="-fsanitize=address,undefined"
# The libraries' own helper programs link as the game does (cmake/mingw-w64.cmake).
[ "$kind" = windows ] && link_flags="-static"
declare -A src
for i in "${!libs[@]}"; do src[${libs[$i]}]="${sources[$i]}"; done

for name in "${libs[@]}"; do
  case "$name" in
    zlib)
      # Debian's tarball leaves out win32/, whose resource file zlib's CMake file names even
      # where nothing compiles it.
      mkdir -p "${src[zlib]}/win32" && touch "${src[zlib]}/win32/zlib1.rc"
      if [ "$kind" = windows ]; then
        # MinGW compiles the file into the DLL, and its resource compiler takes no empty
        # file: it gets the least a version resource is. The DLL itself is then dropped, and
        # the static library takes the name that zlib.pc (-lz) and the libraries below link.
        printf '1 VERSIONINFO\nBEGIN\nEND\n' > "${src[zlib]}/win32/zlib1.rc"
        build zlib "${src[zlib]}" -DINSTALL_PKGCONFIG_DIR="$prefix/lib/pkgconfig"
        if [ -f "$prefix/lib/libzlibstatic.a" ]; then
          mv "$prefix/lib/libzlibstatic.a" "$prefix/lib/libz.a"
          rm -f "$prefix/lib/libzlib.dll.a" "$prefix/bin/libzlib.dll"
        fi
      else
        # Under Emscripten zlib's shared and static libraries are the one file libz.a: build
        # the static one only.
        target=zlibstatic build zlib "${src[zlib]}" -DINSTALL_PKGCONFIG_DIR="$prefix/lib/pkgconfig"
      fi
      ;;
    libpng1.6)
      build libpng1.6 "${src[libpng1.6]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" \
        -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
      ;;
    freetype)
      # The game reads TrueType faces only: no colour glyphs, no shaping. Compressed fonts go
      # through the zlib above (FreeType's own copy would clash with it), as Debian builds it.
      # FreeType flattens curves one way where it sees SSE2 (as on x86-64) and another way where
      # it does not: it gets SSE2, through WebAssembly SIMD, so that glyphs come out the same.
      ft_flags=""
      [ "$kind" = web ] && ft_flags="-msimd128 -msse2"
      extra_flags="$ft_flags" build freetype "${src[freetype]}" -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
      ;;
    libogg)
      # CMake's size checks run a test program, which under Emscripten is JavaScript: give the
      # sizes outright there (wasm32's). Natively the checks run as they are.
      sizes=()
      if [ "$kind" = web ]; then
        for t in INT16:2 UINT16:2 INT32:4 UINT32:4 INT64:8 SHORT:2 INT:4 LONG:4 LONG_LONG:8; do
          sizes+=(-DHAVE_${t%%:*}_SIZE=TRUE -D${t%%:*}_SIZE=${t##*:})
        done
        sizes+=(-DHAVE_U_INT16_SIZE=FALSE -DHAVE_U_INT32_SIZE=FALSE)
      fi
      build libogg "${src[libogg]}" -DINSTALL_DOCS=OFF "${sizes[@]}"
      ;;
    libvorbis)
      # For Windows, the flags libvorbis's own build gives on x86-64 Linux, which Debian's
      # package is built with: its decoder then gives the very samples the Linux game plays
      # (without -ffast-math some hundred samples of the music round a step apart).
      vorbis_flags=""
      [ "$kind" = windows ] && vorbis_flags="-ffast-math -mno-ieee-fp -fsigned-char -D_REENTRANT"
      extra_flags="$vorbis_flags" build libvorbis "${src[libvorbis]}" -DOGG_ROOT="$prefix" \
        -DOGG_INCLUDE_DIR="$prefix/include" -DOGG_LIBRARY="$prefix/lib/libogg.a"
      ;;
    libsdl2)
      # The static library and SDL2main (the WinMain that calls main); no test library.
      build libsdl2 "${src[libsdl2]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
      ;;
    libsamplerate)
      # The mixer converts with the medium converter alone: the best one's tables (1.3 MB of
      # floats) would more than double the browser build's WebAssembly.
      build libsamplerate "${src[libsamplerate]}" -DLIBSAMPLERATE_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DLIBSAMPLERATE_ENABLE_SINC_BEST_CONVERTER=OFF -DLIBSAMPLERATE_ENABLE_SINC_FAST_CONVERTER=OFF
      ;;
    googletest)
      build googletest "${src[googletest]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
      ;;
  esac
done
# Only static libraries here: what a library needs privately, its users need too.
for pc in "$prefix"/lib/pkgconfig/*.pc; do
  awk '/^Requires(\.private)?:/ { sub(/^Requires(\.private)?:/, ""); requires = requires " " $0; next }
       /^Libs\.private:/ { sub(/^Libs\.private:/, ""); private = private $0; next }
       { line[n++] = $0 }
       END { for (i = 0; i < n; i++) print line[i] (line[i] ~ /^Libs:/ ? private : "")
             print "Requires:" requires }' \
    "$pc" > "$pc.new" && mv "$pc.new" "$pc"
done
if [ "$kind" = windows ]; then
  # The program's own main is its entry point, and only the game's window is a GUI program:
  # SDL2main (a WinMain that calls a renamed main), the -Dmain=SDL_main that renames every main
  # compiled against SDL, and -mwindows leave what every user of SDL gets.
  sed -i -e 's/ -lmingw32\b//g; s/ -lSDL2main\b//g; s/ -mwindows\b//g; s/ -Dmain=SDL_main\b//g' \
    "$prefix/lib/pkgconfig/sdl2.pc"
fi
echo "$prefix"
