#!/usr/bin/env bash
# The site's notices page, held to perumia.wasm's link: the site in SITE (build-web/www) and its
# build's link record (build-web/shell/perumia.link) beside it.
#   web_notices.sh SITE
set -u
site="$1"
build="$(dirname "$site")"
if [ ! -f "$site/notices.html" ]; then
  echo "no site in $site: build it first with 'bash scripts/web.sh'"
  # Inside the test command the site is always built first: a missing one is a failure there.
  [ -n "${PERUMIA_WEB_REQUIRED:-}" ] && exit 1
  exit 77
fi
exec "$(dirname "$0")/check_notices.sh" "$site/notices.html" "$build" "$build/shell/perumia.link"
