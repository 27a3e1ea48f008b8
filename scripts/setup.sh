#!/usr/bin/env bash
# Installs the Debian packages the game, its tools and its tests need, and any more named on
# the command line (for scripts with needs of their own). Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang clang-format-16
  libsdl2-dev libsamplerate0-dev libvorbis-dev libogg-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xfonts-base xdotool x11-utils imagemagick
  debhelper dpkg-dev devscripts fakeroot lintian desktop-file-utils appstream
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
