#!/usr/bin/env bash
# Lays out the browser game's site from a finished web build: BUILD/www/ gets index.html, the
# page's script and the game's perumia.js, perumia.wasm and perumia.data. Static files only:
# it works from any static host, with no special headers.
#
#   bash scripts/web-site.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
build="$1"
site_src=platform/web/site
for f in perumia.js perumia.wasm perumia.data; do
  [ -f "$build/$f" ] || { echo "$0: $build/$f is missing: build the game for the web first" >&2; exit 1; }
done

www="$build/www"
rm -rf "$www.new"
mkdir -p "$www.new"
cp "$build/perumia.js" "$build/perumia.wasm" "$build/perumia.data" "$site_src/page.js" "$www.new/"
# The page loads the wasm and the data itself, with a progress bar over their sizes.
files="[{\"name\":\"perumia.wasm\",\"bytes\":$(stat -c %s "$build/perumia.wasm")},"
files+="{\"name\":\"perumia.data\",\"bytes\":$(stat -c %s "$build/perumia.data")}]"
sed "s|@FILES@|$files|" "$site_src/index.html" > "$www.new/index.html"
rm -rf "$www"
mv "$www.new" "$www"
echo "$www"
