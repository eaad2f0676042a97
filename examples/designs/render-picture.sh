#!/bin/sh
# render-picture.sh HUD DESIGN OUT: the reference picture of one example
# design, frame 30 of the demo scene at 320 x 240 over a plain dark frame,
# rendered with the `hud` program given.
set -eu
ffmpeg -loglevel error -f lavfi -i color=c=0x203040:s=320x240 -frames:v 1 \
  -f rawvideo -pix_fmt rgba - |
  "$1" render --quiet --design "$2" --scene "$(dirname "$0")/../demo-scene.json" \
    --in - --size 320x240 --frames 30 --sequence-start 0 --out "$3"
