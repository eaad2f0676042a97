#!/usr/bin/env bash
# make-overlay-picture.sh HUD OUT: the README's picture of the overlay, frame
# 30 of the demo at 320 x 240: on the left laid over a checkerboard, on the
# right its burn-in over the demo's footage, rendered with the `hud` given.
set -euo pipefail
hud=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$hud" render --quiet --demo --overlay --size 320x240 --frames 30 --sequence-start 0 \
  --out "$work/overlay.png"
"$hud" render --quiet --demo --size 320x240 --frames 30 --sequence-start 0 --out "$work/burn.png"
# oiiotool reads the straight PNG premultiplied, as --over takes it.
oiiotool --pattern checker:width=16:height=16:color1=0.35,0.35,0.35:color2=0.6,0.6,0.6 \
  320x240 3 --ch R,G,B,A=1.0 -o "$work/checker.png"
oiiotool "$work/overlay.png" "$work/checker.png" --over -ch R,G,B "$work/burn.png" -ch R,G,B \
  --mosaic:pad=8 2x1 -d uint8 -o "$out"
