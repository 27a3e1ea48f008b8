#!/usr/bin/env bash
# Builds the WebAssembly build in build-web/ with Debian's Emscripten:
#   build-web/www/                    the game's site: static files for any static host
#   build-web/perumia-headless ARGS   the headless runner on node (as build/perumia-headless)
#
#   bash scripts/web.sh          builds both
#   bash scripts/web.sh serve    builds, then serves the site on 127.0.0.1 and prints the address
# The libraries come from Debian's pinned sources (scripts/source-libs.sh web, cached in
# build-web/deps); the data generator runs natively (build-web/host). A second run rebuilds
# only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "" | serve) ;;
  *) echo "usage: $0 [serve]" >&2; exit 2 ;;
esac
# Debian's Emscripten, and node to run it and the runner: Debian's, unless a node is already
# there (Debian's nodejs package would conflict with one installed from elsewhere). fc-match
# finds the face that is packed with the data, and the Japanese face whose few glyphs the site
# carries, which fonttools' pyftsubset cuts out.
packages=(emscripten fontconfig fonts-mplus fonttools)
command -v node >/dev/null || packages+=(nodejs)
bash scripts/setup.sh "${packages[@]}"
jobs="${JOBS:-$(nproc)}"
out=build-web

# Debian's Emscripten runs its JavaScript tools on node with Debian's own node modules, which a
# node from elsewhere does not look in.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# The data generator, natively.
cmake -S . -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DPERUMIA_TESTS=OFF -DPERUMIA_BENCH=OFF >/dev/null
cmake --build "$out/host" -j "$jobs" --target perumia-datagen >/dev/null

prefix="$(bash scripts/source-libs.sh web "$out" | tail -1)"
# Only the libraries built for the web: pkg-config must not offer the machine's own.

PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig" emcmake cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DPERUMIA_TESTS=OFF -DPERUMIA_WEB_DEVICE_TESTS=ON -DPERUMIA_BENCH=OFF -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DPERUMIA_HOST_DATAGEN="$PWD/$out/host/tools/datagen/perumia-datagen" >/dev/null
cmake --build "$out" -j "$jobs"
bash scripts/web-site.sh "$out" >/dev/null
if [ "${1:-}" = serve ]; then
  exec node scripts/static-server.mjs "$out/www"
fi
