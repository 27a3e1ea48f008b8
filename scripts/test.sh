#!/usr/bin/env bash
# Checks the sources' layout, builds everything, warnings as errors, and runs the whole test
# suite twice: in the Release build, and in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the Windows build's tests under Wine. Every build runs even
# when one before it fails or the layout is off; the script names each step that failed and
# exits non-zero if any did.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
# The browser tests drive Debian's chromium with puppeteer-core from npm; scripts/web.sh
# installs what the WebAssembly build needs itself. chromium-sandbox is the sandbox's setuid
# helper, for machines where a user may not make namespaces (a chroot, some kernels): without
# it chromium will not start there for anyone but root.
web_test_packages=(chromium chromium-sandbox)
command -v npm >/dev/null || web_test_packages+=(npm)
bash scripts/setup.sh "${web_test_packages[@]}" || exit 1

failed=()

# The sources keep the layout .clang-format describes.
echo "== Layout (.clang-format)"
mapfile -t sources < <(find . \( -path './build*' -o -path ./.git -o -path ./.cache -o -path ./out \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -print | sort)
if ! clang-format-16 --dry-run --Werror "${sources[@]}"; then
  failed+=("layout: clang-format-16 -i FILE... lays the files above out")
fi

# build_and_test NAME CONFIGURE FOLDER CMAKE-OPTIONS...: configure (configure_release or
# configure_sanitize), build and run one build's suite.
build_and_test() {
  local name="$1" configure="$2" folder="$3"
  shift 3
  echo "== $name build ($folder)"
  if ! "$configure" "$folder" "$@"; then
    failed+=("$name: configure")
  elif ! cmake --build "$folder" -j "$jobs"; then
    failed+=("$name: build")
  elif ! ctest --test-dir "$folder" --output-on-failure -j "$jobs"; then
    failed+=("$name: tests")
  fi
}

# The WebAssembly build: the Release build's tests check its headless runner against their own
# and play its site in the browser, which must be there.
web_runner=""
echo "== WebAssembly build (build-web)"
if bash scripts/web.sh; then
  web_runner="$PWD/build-web/perumia-headless"
else
  failed+=("WebAssembly: build")
fi
export PERUMIA_WEB_REQUIRED=1

build_and_test Release configure_release build -DPERUMIA_WERROR=ON -DPERUMIA_WEB_RUNNER="$web_runner"

sanitizer_options
build_and_test Sanitizer configure_sanitize build-sanitize -DPERUMIA_WERROR=ON

# The Windows build, cross-built with MinGW-w64 (scripts/windows.sh), and its tests under Wine.
echo "== Windows build (build-windows)"
if ! bash scripts/windows.sh; then
  failed+=("Windows: build")
elif ! ctest --test-dir build-windows --output-on-failure -j "$jobs"; then
  failed+=("Windows: tests under Wine")
fi

# The Debian package, built the way Debian builds packages, then checked with lintian and the
# desktop entry and AppStream validators.
echo "== Debian package (build-package)"
if ! bash scripts/package.sh; then
  failed+=("package: build")
elif ! bash tests/package/check_package.sh build-package; then
  failed+=("package: checks")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "Every build and the package passed: Release, Sanitizer, Windows, package."
