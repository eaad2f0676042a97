#!/usr/bin/env bash
# Builds the module and the stand-in host, then renders the built-in demo
# HUD over the demo scene into ./hud-demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target hud kelvra_hud >/dev/null
build/release/standin/hud render "$@"
