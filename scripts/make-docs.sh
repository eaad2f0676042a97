#!/usr/bin/env bash
# Writes the generated documents again from their sources: the example
# designs (examples/designs/*.hud from the assignments in *.txt, and those
# of examples/telemetry/), their pictures and the README's overlay picture
# (docs/pictures/) and the design reference (docs/design.md from
# docs/design.in.md and the field explanations). Commit what changes; the
# tests compare the committed files with what the build makes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cmake --build "$build" -j"$(nproc)" --target hud kelvra_hud hud-design-reference >/dev/null
hud="$build/standin/hud"
mkdir -p docs/pictures
for assignments in examples/designs/*.txt; do
  name=$(basename "$assignments" .txt)
  design="examples/designs/$name.hud"
  "$hud" new --force "$design" >/dev/null
  # one assignment a word; '#' lines are comments
  grep -v '^#' "$assignments" | xargs "$hud" set "$design" >/dev/null
  examples/designs/render-picture.sh "$hud" "$design" "docs/pictures/$name.png"
done
scripts/make-overlay-picture.sh "$hud" docs/pictures/overlay.png
# The telemetry examples: each design from its assignments, its picture
# driven by its own telemetry and mapping.
for assignments in examples/telemetry/*.txt; do
  name=$(basename "$assignments" .txt)
  design="examples/telemetry/$name.hud"
  "$hud" new --force "$design" >/dev/null
  grep -v '^#' "$assignments" | xargs "$hud" set "$design" >/dev/null
  examples/telemetry/render-picture.sh "$hud" "$name" "docs/pictures/telemetry-$name.png"
done
"$build/standin/hud-design-reference" docs/design.in.md >docs/design.md
echo "wrote examples/designs/*.hud, examples/telemetry/*.hud, docs/pictures/*.png, docs/design.md" >&2
