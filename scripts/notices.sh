#!/usr/bin/env bash
# Writes the notices of every library a program links into itself, taken from the link: the
# linker's record of it (a map, from -Map, or its --trace), listing each archive a member was
# taken from and each object file given. The game's own archives (in the build folder) need
# none; an archive of the libraries built from Debian's pinned sources (scripts/source-libs.sh,
# in BUILD/deps/KIND) gets its source package's debian/copyright; any other file, the
# toolchain's (its C and C++ runtimes, its start files, the system's import libraries), the
# copyright file of the Debian package that installed it. A file that comes from none of these
# has no notice to give, and stops the build.
#
#   bash scripts/notices.sh BUILD KIND NOTICES RECORD...
#
# KIND is web or windows (the prefix BUILD/deps/KIND), the Windows text with CRLF line ends,
# for Notepad; NOTICES is written whole or not at all. Each RECORD is one program's link
# record, whose relative paths are relative to the record's own folder (the link's). For the
# web the program's JavaScript runtime comes from Emscripten itself, and its package is named
# for it. Each library's notice starts with a heading block of its own:
#   ==== NAME VERSION (what it is)
#   Linked: FILE...
# and the project's own licence, from debian/copyright, comes first.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 4 ] || { echo "usage: $0 BUILD web|windows NOTICES RECORD..." >&2; exit 2; }
build="$(cd "$1" && pwd)"
kind="$2"
out="$3"
shift 3
case "$kind" in web | windows) ;; *) echo "$0: KIND is web or windows" >&2; exit 2 ;; esac
prefix="$build/deps/$kind"
trees="$build/deps/build-$kind"
sources="$build/deps/src"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Every file a record names: archive(member) and plain object files, resolved from the record's
# folder, lexically (no link followed: dpkg knows the paths it installed).
linked_files() {
  local record dir
  for record in "$@"; do
    [ -s "$record" ] || { echo "$0: no link record $record: link the program first" >&2; exit 1; }
    dir="$(cd "$(dirname "$record")" && pwd)"
    # A record names what the linker opened: all of it is there still, or the record is stale.
    grep -oE '(^|[[:space:]])[^[:space:]()]+(\.a\(|\.o(bj)?([[:space:]:]|$))' "$record" |
      sed -E 's/^[[:space:]]+//; s/\($//; s/[[:space:]:]+$//' | sort -u |
      while read -r f; do
        case "$f" in /*) ;; *) f="$dir/$f" ;; esac
        [ -e "$f" ] || { echo "$0: $record names $f, which is not there" >&2; exit 1; }
        realpath -s "$f"
      done
  done | sort -u
}

# The source package whose build tree compiled ARCHIVE: a member of it is byte for byte an
# object file of that tree.
source_package_of() {
  local archive="$1" member tree object
  member="$(ar t "$archive" | sort | uniq -u | grep -v '^/' | head -n 1)"
  [ -n "$member" ] || return 0
  ar p "$archive" "$member" > "$scratch/member"
  for tree in "$trees"/*/; do
    while IFS= read -r object; do
      if cmp -s "$object" "$scratch/member"; then
        basename "$tree"
        return 0
      fi
    done < <(find "$tree" -type f -name "$member")
  done
}

: > "$scratch/owners"
linked_files "$@" > "$scratch/files"
while IFS= read -r file; do
  case "$file" in
    "$prefix"/*)
      name="$(source_package_of "$file")"
      [ -n "$name" ] && [ -f "$sources/$name/debian/copyright" ] ||
        { echo "$0: $file: built from no source package here: no notice for it" >&2; exit 1; }
      version="$(dpkg-parsechangelog -l "$sources/$name/debian/changelog" -S Version)"
      printf 'src\t%s\t%s\t%s\t%s\n' "$sources/$name/debian/copyright" "$name" "$version" "${file##*/}"
      ;;
    "$build"/*) ;;  # the game's own
    *)
      owner="$(dpkg -S "$file" 2>/dev/null | head -n 1)" || true
      [ -n "$owner" ] || owner="$(dpkg -S "$(realpath "$file")" 2>/dev/null | head -n 1)" || true
      [ -n "$owner" ] || { echo "$0: $file: from no Debian package: no notice for it" >&2; exit 1; }
      package="${owner%%: *}"
      package="${package%%:*}"
      copyright="/usr/share/doc/$package/copyright"
      [ -f "$copyright" ] || { echo "$0: $file: its package $package has no $copyright" >&2; exit 1; }
      printf 'deb\t%s\t%s\t%s\t%s\n' "$(realpath "$copyright")" "$package" \
        "$(dpkg-query -W -f '${Version}' "$package")" "${file##*/}"
      ;;
  esac
done < "$scratch/files" >> "$scratch/owners"

if [ "$kind" = web ]; then
  # The JavaScript around the WebAssembly (perumia.js) is Emscripten's own runtime.
  emcc_file="$(realpath "$(command -v emcc)")"
  owner="$(dpkg -S "$emcc_file" 2>/dev/null | head -n 1)" ||
    { echo "$0: $emcc_file: from no Debian package: no notice for the JavaScript runtime" >&2; exit 1; }
  package="${owner%%: *}"
  printf 'deb\t%s\t%s\t%s\t%s\n' "$(realpath "/usr/share/doc/$package/copyright")" "$package" \
    "$(dpkg-query -W -f '${Version}' "$package")" "perumia.js" >> "$scratch/owners"
fi

# The project's own licence, as debian/copyright states it for its files (Files: *).
awk '/^Files: \*$/ { on = 1; next } on && /^$/ { exit }
     on && /^Copyright: / { sub(/^Copyright: /, ""); print "Copyright " $0 }
     on && /^License: / { next } on && /^ / { sub(/^ /, ""); print }' "$here/../debian/copyright" \
  > "$scratch/own"
[ -s "$scratch/own" ] || { echo "$0: debian/copyright states no licence for the game's files" >&2; exit 1; }

{
echo "perumia"
echo
cat "$scratch/own"
echo
echo "The programs carry the libraries below inside them. Each one's copyright and licence"
echo "follow, as its Debian package states them; a blank line ends each."
echo
# One notice per copyright file: packages that share one (as GCC's do) share a heading.
sort -t$'\t' -k3,3 "$scratch/owners" | cut -f2 | awk '!seen[$0]++' | while IFS= read -r copyright; do
  awk -F'\t' -v c="$copyright" '$2 == c' "$scratch/owners" > "$scratch/these"
  names="$(cut -f3,4 "$scratch/these" | sort -u | tr '\t' ' ' | paste -sd, - | sed 's/,/, /g')"
  what="Debian package"
  [ "$(cut -f1 "$scratch/these" | head -n 1)" = src ] && what="built from its Debian source package"
  echo "==== $names ($what)"
  echo "Linked: $(cut -f5 "$scratch/these" | sort -u | paste -sd' ' -)"
  echo
  cat "$copyright"
  echo
done
} > "$scratch/notices"
if [ "$kind" = windows ]; then
  sed 's/$/\r/' "$scratch/notices" > "$out.new"
else
  cp "$scratch/notices" "$out.new"
fi
mv "$out.new" "$out"
