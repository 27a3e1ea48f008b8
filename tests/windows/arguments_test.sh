#!/usr/bin/env bash
# The command line reaches a Windows program in UTF-8, whatever the system's ANSI code page:
# a Japanese file name, spaces and quotes, an empty argument, written out by print_arguments.exe
# into a file of a Japanese name. Then the executable's folder and the working folder under a
# Japanese name: the file test run from a copy in such a folder.
#   arguments_test.sh WINE_SH PREFIX PRINT_ARGUMENTS_EXE FILE_TEST_EXE
set -euo pipefail
wine_sh="$1" prefix="$2" print_arguments="$3" file_test="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
name="ぺるみあ"

expected=("$name.replay" "two words" 'say "hi"' "" "C:\\ゲーム\\$name")
bash "$wine_sh" "$prefix" run "$print_arguments" "$work/$name.txt" "${expected[@]}"
printf '%s\n' "${expected[@]}" > "$work/expected.txt"
if ! cmp -s "$work/expected.txt" "$work/$name.txt"; then
  echo "the arguments came through as:" >&2
  od -c "$work/$name.txt" >&2 || ls -la "$work" >&2
  exit 1
fi

mkdir "$work/$name"
cp "$file_test" "$work/$name/"
bash "$wine_sh" "$prefix" run "$work/$name/$(basename "$file_test")" --gtest_filter='FolderTest.*'
