#!/usr/bin/env bash
# Lays out the browser game's site from a finished web build: BUILD/www/ gets index.html, the
# page's script, the game's perumia.js, perumia.wasm and perumia.data, the face the page draws
# the game's Japanese texts with (ja.woff), the licences of the two faces the site carries, the
# notices page (notices.html: the game's licence and the notices of the libraries perumia.wasm
# links, which the build wrote from its link, BUILD/notices.txt), the
# web app manifest with its icons (the game's own icon, by whole pixels) and the service worker
# that keeps the site for playing offline. Static files only: it works from any static host,
# with no special headers.
#
# The build's version is a digest of all of them. The page asks for every file by it
# (NAME?v=VERSION) and the service worker keeps each version in a cache of its own, so a new
# build replaces an old one whole, in the browser's caches and in any cache between.
#
#   bash scripts/web-site.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
build="$1"
site_src=platform/web/site
for f in perumia.js perumia.wasm perumia.data data/perumia.png notices.txt; do
  [ -f "$build/$f" ] || { echo "$0: $build/$f is missing: build the game for the web first" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "$0: needs ImageMagick's convert (Debian package imagemagick)" >&2; exit 1; }
command -v pyftsubset >/dev/null || { echo "$0: needs fonttools' pyftsubset (Debian package fonttools)" >&2; exit 1; }
# The Japanese face is M PLUS 1 (fonts-mplus), under the SIL Open Font License, which lets a
# subset of it travel with the site beside that licence.
ja_face="$(fc-match -f '%{file}' 'M PLUS 1:style=Regular')"
case "$(fc-match -f '%{family}' 'M PLUS 1:style=Regular')" in
  "M PLUS 1"*) ;;
  *) echo "$0: packs the Japanese glyphs from M PLUS 1: install fonts-mplus" >&2; exit 1 ;;
esac
licences=(/usr/share/doc/fonts-dejavu-core/copyright /usr/share/doc/fonts-mplus/copyright)
for f in "${licences[@]}"; do
  [ -f "$f" ] || { echo "$0: the site carries its faces' licences: $f is missing" >&2; exit 1; }
done

# The notices of the libraries perumia.wasm links, which the build wrote from its link.
notices="$(cd "$build" && pwd)/notices.txt"
www="$build/www"
rm -rf "$www.new"
mkdir -p "$www.new"
cp "$build/perumia.js" "$build/perumia.wasm" "$build/perumia.data" "$site_src/page.js" "$www.new/"
# The icon is pixel art on a whole grid: sampled, never smoothed; no dates, so that the same
# build gives the same bytes.
for size in 192 512; do
  convert "$build/data/perumia.png" -sample "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG32:$www.new/icon-$size.png"
done

# The game's texts beyond ASCII (its caption, its messages: the string literals of its sources)
# on a machine with no Japanese font: their glyphs alone, a few kilobytes, cut from M PLUS 1.
ja_text="$(sed 's|//.*||' shell/*.cpp game/*.cpp app/*.cpp graphics/*.cpp | grep -o '"[^"]*"' |
  LC_ALL=C.UTF-8 grep -oP '[^\x00-\x7F]' | sort -u | tr -d '\n')"
[ -n "$ja_text" ] || { echo "$0: found none of the game's Japanese texts" >&2; exit 1; }
pyftsubset "$ja_face" --text="$ja_text" --no-hinting --flavor=woff --output-file="$www.new/ja.woff"
# DejaVu Sans Mono travels packed in perumia.data, M PLUS 1's glyphs in ja.woff; each licence
# asks to go along with the face.
cp "${licences[0]}" "$www.new/DejaVuSansMono-licence.txt"
cp "${licences[1]}" "$www.new/MPLUS1-licence.txt"

# Every file the service worker keeps besides the page, in the order the page wants them.
kept=(page.js perumia.js perumia.wasm perumia.data ja.woff manifest.webmanifest icon-192.png icon-512.png
  DejaVuSansMono-licence.txt MPLUS1-licence.txt notices.html)
version="$(cd "$www.new" && cat page.js perumia.js perumia.wasm perumia.data ja.woff icon-192.png icon-512.png \
  DejaVuSansMono-licence.txt MPLUS1-licence.txt "$notices" "$OLDPWD/$site_src/notices.html" \
  "$OLDPWD/$site_src/index.html" "$OLDPWD/$site_src/sw.js" "$OLDPWD/$site_src/manifest.webmanifest" |
  sha256sum | cut -c1-16)"
sed "s|@VERSION@|$version|g" "$site_src/manifest.webmanifest" > "$www.new/manifest.webmanifest"

# The page loads the wasm and the data itself, with a progress bar over their sizes.
files="[{\"name\":\"perumia.wasm\",\"bytes\":$(stat -c %s "$www.new/perumia.wasm")},"
files+="{\"name\":\"perumia.data\",\"bytes\":$(stat -c %s "$www.new/perumia.data")}]"
sed -e "s|@FILES@|$files|" -e "s|@VERSION@|$version|g" "$site_src/index.html" > "$www.new/index.html"

# The notices, HTML-escaped, in the page's <pre>.
sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' "$notices" > "$build/notices.escaped"
awk -v text="$build/notices.escaped" '$0 == "@NOTICES@" { while ((getline line < text) > 0) print line; next } { print }' \
  "$site_src/notices.html" | sed "s|@VERSION@|$version|g" > "$www.new/notices.html"

sw_files="["
for f in "${kept[@]}"; do
  sw_files+="{\"url\":\"$f?v=$version\",\"sha256\":\"$(sha256sum "$www.new/$f" | cut -d' ' -f1)\"},"
done
sw_files="${sw_files%,}]"
sed -e "s|@SW_FILES@|$sw_files|" -e "s|@VERSION@|$version|g" "$site_src/sw.js" > "$www.new/sw.js"

rm -rf "$www"
mv "$www.new" "$www"
echo "$www"
