#!/usr/bin/env bash
# Every test: the optimised build with warnings as errors, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the studio in a
# headless browser, a short run of every fuzz target (the whole tree built
# with clang), the Debian package installed and removed (as root), and the
# Windows plug-in compared with the Linux one under Wine. The browser tests
# and the Linux side of the Windows comparison run on both Linux builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# A decimal-comma locale of our own, so the locale-independence tests run
# whatever locales the machine has generated, in both passes (the block
# glibc keeps when it loads a locale is in tests/lsan-suppressions.txt).
mkdir -p build/locale
[ -d build/locale/de_DE.UTF-8 ] || localedef -i de_DE -f UTF-8 build/locale/de_DE.UTF-8 2>/dev/null || true

for preset in ci sanitize; do
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" >/dev/null
  LOCPATH="$PWD/build/locale" ctest --preset "$preset" -j"$jobs"
done

# The checks outside ctest run under the sanitizers too, with the options
# the sanitize test preset gives its tests.
sanitized() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0" "$@"
}

echo "== the studio in a headless browser" >&2
tests/browser/run.sh build/ci/standin/hud
echo "== the studio in a headless browser, sanitize build" >&2
sanitized tests/browser/run.sh build/sanitize/standin/hud

echo "== fuzz targets, 30 s each" >&2
scripts/fuzz.sh 30

echo "== the Debian package" >&2
scripts/test-package.sh build/ci

if [ -x scripts/test-windows.sh ]; then
  for preset in ci sanitize; do
    echo "== windows build under wine, against the $preset build" >&2
    scripts/test-windows.sh "$preset"
  done
fi
