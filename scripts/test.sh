#!/usr/bin/env bash
# Every test: the optimised build with warnings as errors, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the studio in a
# headless browser, a short run of every fuzz target (the whole tree built
# with clang), the Debian package installed and removed (as root), and the
# Windows plug-in compared with the Linux one under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# A decimal-comma locale of our own, so the locale-independence tests run
# whatever locales the machine has generated. Only for the optimised pass:
# glibc's locale loading keeps a small block that LeakSanitizer reports.
mkdir -p build/locale
[ -d build/locale/de_DE.UTF-8 ] || localedef -i de_DE -f UTF-8 build/locale/de_DE.UTF-8 2>/dev/null || true

for preset in ci sanitize; do
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" >/dev/null
  if [ "$preset" = ci ]; then
    LOCPATH="$PWD/build/locale" ctest --preset "$preset" -j"$jobs"
  else
    ctest --preset "$preset" -j"$jobs"
  fi
done

echo "== the studio in a headless browser" >&2
tests/browser/run.sh build/ci/standin/hud

echo "== fuzz targets, 30 s each" >&2
scripts/fuzz.sh 30

echo "== the Debian package" >&2
scripts/test-package.sh build/ci

if [ -x scripts/test-windows.sh ]; then
  echo "== windows build under wine" >&2
  scripts/test-windows.sh
fi
