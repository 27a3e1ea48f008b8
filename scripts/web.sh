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
. "$(dirname "$0")/lib.sh"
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
out=build-web

# Debian's Emscripten runs its JavaScript tools on node with Debian's own node modules, which a
# node from elsewhere does not look in.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# The data generator, natively; the libraries; the build, through Emscripten's cmake.
build_host "$out" perumia-datagen
prefix="$(pinned_libraries web "$out")"
configure_cross "$out" "$prefix" emcmake -- -DPERUMIA_TESTS=OFF -DPERUMIA_WEB_DEVICE_TESTS=ON
cmake --build "$out" -j "$jobs"
bash scripts/web-site.sh "$out" >/dev/null
if [ "${1:-}" = serve ]; then
  exec node scripts/static-server.mjs "$out/www"
fi
