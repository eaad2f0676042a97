#!/bin/sh
set -eu
size=1280x720 rate=30
ffmpeg -loglevel error -i in.mp4 -s $size -r $rate -f rawvideo -pix_fmt rgba - |
  hud render --quiet --design cockpit.hud --scene shot.json --in - --out - --size $size --fps $rate |
  ffmpeg -loglevel error -f rawvideo -pix_fmt rgba -s $size -r $rate -i - -i in.mp4 \
    -map 0:v -map '1:a?' -c:v libx264 -pix_fmt yuv420p -c:a copy -shortest out.mp4
