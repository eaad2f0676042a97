#!/bin/sh
set -eu
hud render --quiet --overlay --design cockpit.hud --scene shot.json --frames 0-89 --out overlay/f_%04d.png
hud render --quiet --overlay --design cockpit.hud --scene shot.json --frames 0-89 --out overlay.mov
