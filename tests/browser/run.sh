#!/usr/bin/env bash
# The studio's browser tests against a built hud: playwright-core from the
# lock file (it downloads no browser) driving Debian's chromium headless.
#
# Usage: tests/browser/run.sh path/to/hud
set -euo pipefail
hud=$(realpath "$1")
cd "$(dirname "$0")"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
HUD_BINARY="$hud" node --test *.test.mjs
