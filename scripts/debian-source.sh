#!/usr/bin/env bash
# Fetches pinned Debian source packages and unpacks them (with Debian's patches applied), for
# the builds that compile libraries themselves: the WebAssembly build, the Windows build and the
# instrumented fuzz build. A private apt configuration is made from the machine's own configured sources (deb
# becomes deb-src); the system's apt configuration is never changed.
#
#   bash scripts/debian-source.sh DEST NAME...
#
# Unpacks each NAME into DEST/src/NAME (kept across runs: a tree already there is not fetched
# again) and prints that folder, one line per NAME.
set -euo pipefail

declare -A pinned=(
  [libogg]=1.3.5-3
  [libvorbis]=1.3.7-1
  [freetype]=2.12.1+dfsg-5+deb12u4
  [zlib]=1:1.2.13.dfsg-1
  [libpng1.6]=1.6.39-2+deb12u5
  [libsdl2]=2.26.5+dfsg-1
  [libsamplerate]=0.2.2-3
  [googletest]=1.12.1-0.2
)

[ $# -ge 2 ] || { echo "usage: $0 DEST NAME..." >&2; exit 2; }
dest="$(mkdir -p "$1" && cd "$1" && pwd)"
shift
for name in "$@"; do
  [ -n "${pinned[$name]:-}" ] || { echo "$0: no pinned version for '$name'" >&2; exit 2; }
done

for tool in apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (Debian package dpkg-dev)" >&2; exit 1; }
done

apt_dir="$dest/apt"
configure_apt() {
  [ -f "$apt_dir/apt.conf" ] && return
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local found=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
    found=1
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
    found=1
  done
  [ $found -eq 1 ] || { echo "$0: no apt sources configured on this machine" >&2; exit 1; }
  cat > "$apt_dir/apt.conf.new" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
APT::Sandbox::User "root";
EOF
  APT_CONFIG="$apt_dir/apt.conf.new" apt-get update -qq -o Debug::NoLocking=1
  mv "$apt_dir/apt.conf.new" "$apt_dir/apt.conf"
}

mkdir -p "$dest/src" "$dest/download"
for name in "$@"; do
  tree="$dest/src/$name"
  if [ ! -f "$tree/.unpacked" ]; then
    configure_apt
    version="${pinned[$name]}"
    (cd "$dest/download" &&
      APT_CONFIG="$apt_dir/apt.conf" apt-get source --download-only -qq -o Debug::NoLocking=1 \
        "$name=$version") ||
      { echo "$0: could not fetch the source of $name $version" >&2; exit 1; }
    dsc="$(ls "$dest/download/${name}_${version#*:}.dsc")"
    rm -rf "$tree"
    dpkg-source --no-check -x "$dsc" "$tree" >/dev/null
    touch "$tree/.unpacked"
  fi
  echo "$tree"
done
