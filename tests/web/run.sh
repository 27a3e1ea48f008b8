#!/usr/bin/env bash
# Runs the browser tests on a built site. puppeteer-core comes from npm, pinned by the lock file
# beside this script, installed with `npm ci` into MODULES (no browser is downloaded: the tests
# drive Debian's chromium); it is installed again only when the lock file changes.
#
#   bash tests/web/run.sh SITE_DIR NATIVE_HEADLESS_RUNNER MODULES
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -eq 3 ] || { echo "usage: $0 SITE_DIR NATIVE_HEADLESS_RUNNER MODULES" >&2; exit 2; }
site="$1" runner="$2" modules="$3"
if [ ! -f "$site/index.html" ]; then
  echo "no site in $site: build it first with 'bash scripts/web.sh'"
  # Inside the test command the site is always built first: a missing one is a failure there.
  [ -n "${PERUMIA_WEB_REQUIRED:-}" ] && exit 1
  exit 77
fi
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (Debian packages nodejs and npm)" >&2; exit 1; }
done

mkdir -p "$modules"
modules="$(cd "$modules" && pwd)"
lock_sum="$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)"
if [ "$(cat "$modules/.lock-sum" 2>/dev/null)" != "$lock_sum" ]; then
  rm -rf "$modules"
  mkdir -p "$modules"
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  echo "$lock_sum" > "$modules/.lock-sum"
fi
export PERUMIA_WEB_MODULES="$modules"
# The page on its own; then embedded in another site's page, on phones by touch, and offline.
status=0
node "$here/page_test.mjs" "$site" "$runner" || status=1
for t in embed touch offline colour_aid; do
  node "$here/${t}_test.mjs" "$site" "$runner" || status=1
done
exit $status
