#!/bin/sh
# render-picture.sh HUD NAME OUT: the picture of one telemetry example,
# NAME.hud driven by its telemetry through NAME.toml, at 3 s (frame 90 at
# 30 fps), 320 x 240 over a plain dark frame, rendered with the `hud`
# program given.
set -eu
here=$(dirname "$0")
case $2 in
  bike) log=bike.gpx ;;
  radar) log=contacts.csv ;;
  *) log=$2.csv ;;
esac
ffmpeg -loglevel error -f lavfi -i color=c=0x203040:s=320x240 -frames:v 1 \
  -f rawvideo -pix_fmt rgba - |
  "$1" render --quiet --design "$here/$2.hud" --telemetry "$here/$log" --map "$here/$2.toml" \
    --in - --size 320x240 --frames 90 --out "$3"
