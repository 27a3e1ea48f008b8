#!/usr/bin/env bash
# Holds a Linux build to linking its libraries from the system's shared ones, as the Debian
# package must (each one's notice is then its own package's): of what the programs' linkers
# recorded (TARGET.link, cmake/link_record.cmake), everything that is not the game's own (in
# BUILD) must be what the same compiler, with the same flags, puts into an empty program (its
# start files, libgcc, libc_nonshared). Any other archive a member is taken from fails.
#   check_shared.sh BUILD RECORD...
# PERUMIA_LINK_FLAGS: link options the build gives every program besides CMake's own flags
# (the sanitizers').
set -u
[ $# -ge 2 ] || { echo "usage: $0 BUILD RECORD..." >&2; exit 2; }
build="$(cd "$1" && pwd)"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The files a record names, archives by the ones a member was taken from, resolved from the
# record's folder.
inputs() {
  local record="$1" dir
  dir="$(cd "$(dirname "$record")" && pwd)"
  grep -oE '(^|[[:space:]])[^[:space:]()]+(\.a\(|\.o(bj)?([[:space:]:]|$))' "$record" |
    sed -E 's/^[[:space:]]+//; s/\($//; s/[[:space:]:]+$//' | sort -u | while read -r f; do
      case "$f" in /*) ;; *) f="$dir/$f" ;; esac
      realpath -m "$f"
    done
}

cache="$build/CMakeCache.txt"
value() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
cxx="$(value CMAKE_CXX_COMPILER)"
[ -x "$cxx" ] || { echo "FAIL: no C++ compiler in $cache"; exit 1; }
echo 'int main() { return 0; }' > "$work/empty.cpp"
# shellcheck disable=SC2046
{ "$cxx" $(value CMAKE_CXX_FLAGS) -c "$work/empty.cpp" -o "$work/empty.o" &&
  "$cxx" $(value CMAKE_CXX_FLAGS) $(value CMAKE_EXE_LINKER_FLAGS) ${PERUMIA_LINK_FLAGS:-} "$work/empty.o" -o "$work/empty" \
    -Wl,-Map="$work/empty.link"; } || { echo "FAIL: $cxx links no empty program"; exit 1; }
# All it gives the linker, whether a member is taken or not (LOAD: the map's list of inputs).
{ inputs "$work/empty.link"; sed -n 's/^LOAD //p' "$work/empty.link" | while read -r f; do realpath -m "$f"; done; } |
  grep -v "^$work/" | sort -u > "$work/everyone"

status=0
for record in "$@"; do
  [ -s "$record" ] || { echo "FAIL: no link record $record"; status=1; continue; }
  inputs "$record" | grep -v "^$build/" | sort -u > "$work/linked"
  [ -s "$work/linked" ] || { echo "FAIL: $record names nothing from outside the build"; status=1; }
  while read -r f; do
    echo "FAIL: ${record##*/}: $f is linked in"
    status=1
  done < <(comm -23 "$work/linked" "$work/everyone")
done
[ $status -eq 0 ] && echo "the programs link nothing in but what every program gets: $(paste -sd' ' "$work/everyone")"
exit $status
