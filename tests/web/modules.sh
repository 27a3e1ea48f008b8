#!/usr/bin/env bash
# Installs puppeteer-core as the lock file beside this script pins it, with `npm ci`, into
# MODULES (no browser is downloaded: the browser tests and benchmarks drive Debian's chromium),
# again only when the lock file changes; prints the folder.
#
#   bash tests/web/modules.sh MODULES
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -eq 1 ] || { echo "usage: $0 MODULES" >&2; exit 2; }
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (Debian packages nodejs and npm)" >&2; exit 1; }
done
mkdir -p "$1"
modules="$(cd "$1" && pwd)"
lock_sum="$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)"
if [ "$(cat "$modules/.lock-sum" 2>/dev/null)" != "$lock_sum" ]; then
  rm -rf "$modules"
  mkdir -p "$modules"
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >&2
  echo "$lock_sum" > "$modules/.lock-sum"
fi
echo "$modules"
