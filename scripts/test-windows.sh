#!/usr/bin/env bash
# The Windows plug-in file, checked as the renderer would load it: builds
# the 32-bit module with MinGW, checks its export and import tables, and
# proves the checker itself rejects the faults it is there for.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh
jobs=$(nproc)

cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" >/dev/null
scripts/check-windows-module.sh build/windows/kelvra_hud.p
scripts/test-windows-checker.sh
