#!/usr/bin/env bash
# Holds a build's shipped notices to its programs' links. The links say what went in: every
# archive a member was taken from and every object file, as each program's linker recorded it
# (TARGET.link, cmake/link_record.cmake). Every one of them that is not the game's own (in
# BUILD, outside BUILD/deps) must be named on a notice's "Linked:" line, and every name there
# must be in a link; each notice's text is its package's copyright file, whole; and the
# project's own licence, as debian/copyright states it, comes first. Then the same checks run
# on two doctored copies, a notice taken out and a library no program links put in, which must
# fail: the check is shown to catch both.
#
#   check_notices.sh NOTICES BUILD RECORD...
# NOTICES is a text (CRLF or LF), a page (its text HTML-escaped) or a zip holding
# perumia/THIRD-PARTY-NOTICES.txt.
set -u
[ $# -ge 3 ] || { echo "usage: $0 NOTICES BUILD RECORD..." >&2; exit 2; }
notices="$(realpath "$1")" build="$(cd "$2" && pwd)"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"

case "$notices" in
  *.zip)
    (cd "$work" && cmake -E tar xf "$notices" perumia/THIRD-PARTY-NOTICES.txt) ||
      { echo "FAIL: $notices holds no perumia/THIRD-PARTY-NOTICES.txt"; exit 1; }
    tr -d '\r' < "$work/perumia/THIRD-PARTY-NOTICES.txt" > "$work/text" ;;
  *.html)
    # The text is the page's <pre>, escaped.
    sed -n '/^<pre>$/,/^<\/pre>$/p' "$notices" | sed '1d;$d' |
      sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/\&/g' > "$work/text" ;;
  *) tr -d '\r' < "$notices" > "$work/text" ;;
esac

# What the links took that is not the game's own, by file name.
for record in "$@"; do
  [ -s "$record" ] || { echo "FAIL: no link record $record"; exit 1; }
  dir="$(cd "$(dirname "$record")" && pwd)"
  grep -oE '(^|[[:space:]])[^[:space:]()]+(\.a\(|\.o(bj)?([[:space:]:]|$))' "$record" |
    sed -E 's/^[[:space:]]+//; s/\($//; s/[[:space:]:]+$//' | sort -u | while read -r f; do
      case "$f" in /*) ;; *) f="$dir/$f" ;; esac
      f="$(realpath -s -m "$f")"
      case "$f" in "$build/deps/"*) ;; "$build"/*) continue ;; esac
      echo "${f##*/}"
    done
done | sort -u > "$work/linked"
[ -s "$work/linked" ] || { echo "FAIL: the records name no library at all: $*"; exit 1; }
# The web's JavaScript runtime is Emscripten's: named as perumia.js where a program is
# WebAssembly.
grep -qx 'libc.a' "$work/linked" && grep -q 'wasm32-emscripten' "$@" && echo perumia.js >> "$work/linked"
sort -u -o "$work/linked" "$work/linked"

# check TEXT: says what is wrong with the notices TEXT and fails, or passes silently.
check() {
  local text="$1" status=0 heading names name version what expected
  sed -n 's/^Linked: //p' "$text" | tr ' ' '\n' | sed '/^$/d' | sort -u > "$work/named"
  while read -r name; do
    echo "FAIL: $name is linked, and no notice names it"
    status=1
  done < <(comm -23 "$work/linked" "$work/named")
  while read -r name; do
    echo "FAIL: a notice names $name, which no program links"
    status=1
  done < <(comm -13 "$work/linked" "$work/named")
  # The project's licence before any notice.
  awk '/^==== /{exit} {print}' "$text" > "$work/head"
  statement="$(awk '/^Files: \*$/{on=1; next} on && /^ /{sub(/^ /, ""); print; exit}' "$source_dir/debian/copyright")"
  grep -qF "$statement" "$work/head" || { echo "FAIL: the notices do not state the game's licence first"; status=1; }
  # Each notice: "==== NAME VERSION[, NAME VERSION] (what)", "Linked: ...", a blank line, then
  # its package's copyright file whole, up to the blank line before the next notice.
  local count=0
  while IFS= read -r heading; do
    count=$((count + 1))
    awk -v h="$heading" '$0 == h {on = 1; skip = 2; next} on && skip {skip--; next}
                         on && /^==== / {exit} on {print}' "$text" | sed '$d' > "$work/body"
    names="${heading#==== }"
    name="${names%% *}"
    what="${heading##*(}"
    case "$what" in
      "built from its Debian source package)") expected="$build/deps/src/$name/debian/copyright" ;;
      "Debian package)") expected="/usr/share/doc/$name/copyright" ;;
      *) echo "FAIL: a notice of no known kind: $heading"; status=1; continue ;;
    esac
    cmp -s "$work/body" "$expected" || { echo "FAIL: the notice of $name is not $expected"; status=1; }
  done < <(grep '^==== ' "$text")
  [ "$count" -gt 0 ] || { echo "FAIL: no notice at all"; status=1; }
  return $status
}

status=0
check "$work/text" || status=1

# A notice taken out (the last one) and a library put in that nothing links: both must fail.
awk '/^==== /{n++} {print n "\t" $0}' "$work/text" > "$work/numbered"
last="$(tail -n 1 "$work/numbered" | cut -f1)"
awk -F'\t' -v last="$last" '$1 != last' "$work/numbered" | cut -f2- > "$work/without-one"
sed 's/^Linked: .*/& libnowhere.a/' "$work/text" > "$work/with-stranger"
for doctored in without-one with-stranger; do
  if check "$work/$doctored" > "$work/$doctored.out"; then
    echo "FAIL: the check passes notices with $doctored: it could not catch that"
    status=1
  fi
done

[ $status -eq 0 ] && echo "every library linked has its notice, and every notice its library: $(paste -sd' ' "$work/linked")"
exit $status
