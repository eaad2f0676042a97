#!/bin/sh
set -eu
fps=30
jq -R -s --argjson fps $fps '
  [split("\n")[1:][] | select(length > 0) | split(",") | map(tonumber)] as $rows
  | {fps: $fps,
     items: [{id: 1, type: "camera", name: "Camera", position: [0, 2, -10]},
             {id: 7, type: "object", name: "Plane",
              position: [$rows[] | [(.[0] * $fps | round), .[1], .[2], .[3]]],
              rotation: [$rows[] | [(.[0] * $fps | round), .[4], .[5], .[6]]]}]}
' telemetry.csv > flight.json
hud render --quiet --design cockpit.hud --scene flight.json --frames 0-59 --out flight/f_%04d.png
