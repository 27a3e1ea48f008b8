#!/usr/bin/env bash
# Builds the game's Debian package from a clean copy of the tree:
# build-package/perumia_VERSION_ARCH.deb (and its debug symbols, .buildinfo and .changes).
# The version and the release date are the ones in CMakeLists.txt; the change log that
# dpkg-buildpackage reads them from is written here.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bash scripts/setup.sh

version="$(sed -n 's/^project(perumia VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
released="$(sed -n 's/^set(PERUMIA_RELEASE_DATE \([0-9-]*\))$/\1/p' CMakeLists.txt)"
maintainer="$(sed -n 's/^Maintainer: //p' debian/control)"
[ -n "$version" ] && [ -n "$released" ] && [ -n "$maintainer" ] || {
    echo "package.sh: no version, release date or maintainer found" >&2; exit 1; }

out=build-package
src="$out/perumia-$version"
rm -rf "$out"
mkdir -p "$src"
# Everything but the build folders and the repository itself.
tar --exclude=./.git --exclude='./build*' --exclude=./out --exclude=./.cache -cf - . | tar -xf - -C "$src"
cat >"$src/debian/changelog" <<LOG
perumia ($version) bookworm; urgency=medium

  * Release $version.

 -- $maintainer  $(LC_ALL=C date -u -R -d "$released")
LOG

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$jobs}"
(cd "$src" && dpkg-buildpackage -b -us -uc)
ls -l "$out"/*.deb
