#!/bin/sh
set -eu
cp cockpit.hud overlay.hud
hud set overlay.hud hudToAlpha=1 >/dev/null
hud render --quiet --design overlay.hud --scene shot.json --frames 0-89 --out overlay/f_%04d.png
hud render --quiet --design overlay.hud --scene shot.json --frames 0-89 --out overlay.mov
