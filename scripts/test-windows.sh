#!/usr/bin/env bash
# The Windows plug-in file, proven as the renderer would load it:
#   1. cross-builds the 32-bit module and console host (preset windows) and
#      the Linux ones (preset ci, or the preset given: `sanitize` runs the
#      Linux side under AddressSanitizer and UndefinedBehaviorSanitizer);
#   2. checks the module's export and import tables, and that the checker
#      itself rejects the faults it is there for;
#   3. compares digests of the module's float-to-pixel arithmetic over wide
#      sweeps (scaling, rotations) from both builds;
#   4. renders the built-in demo sequence and every design of
#      tests/windows/designs.txt with `hud` (Linux), with hud-console
#      (Linux) and with hud-console.exe and kelvra_hud.p under Wine, and
#      compares every output frame, saved block, saved scene and log of
#      host calls byte for byte.
# Ends with a PASS or FAIL line and a count; exit status 0 only on PASS.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_preset=${1:-ci}
linux=$root/build/$linux_preset
if [ "$linux_preset" = sanitize ]; then
  # As the sanitize test preset runs the tests.
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0
fi
scripts/install-deps.sh
scripts/install-windows-deps.sh
jobs=$(nproc)

echo "-- building ($linux_preset and windows presets)" >&2
cmake --preset "$linux_preset" >/dev/null
cmake --build --preset "$linux_preset" -j"$jobs" --target hud hud_console hud_float_sweep kelvra_hud >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" >/dev/null

scripts/check-windows-module.sh build/windows/kelvra_hud.p
scripts/test-windows-checker.sh

# A Wine prefix of our own, made once per build tree. Console programs need
# no display.
export WINEDEBUG=-all
export WINEPREFIX=$root/build/windows/wineprefix
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "-- creating the Wine prefix" >&2
  wineboot -i >/dev/null 2>&1
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

work=$root/build/windows/compare-$linux_preset
rm -rf "$work"
mkdir -p "$work/designs" "$work/hud" "$work/linux" "$work/windows"
cp tests/windows/scene.json "$work/scene.json"
cd "$work"

# Paths are relative to the work folder, so the Windows program sees no
# Unix path. hud is the real Linux host; the two consoles run the same code.
hud() { # its "wrote ..." lines are shown only when it fails
  "$linux/standin/hud" render --module "$linux/kelvra_hud.so" "$@" 2>hud.err ||
    { cat hud.err >&2; return 1; }
}
console_linux() { "$linux/standin/hud-console" --module "$linux/kelvra_hud.so" "$@"; }
console_windows() { wine "$root/build/windows/standin/hud-console.exe" --module ../kelvra_hud.p "$@"; }

echo "-- float sweeps" >&2
"$linux/hud_float_sweep" >linux/float-sweep.txt
wine "$root/build/windows/hud_float_sweep.exe" >windows/float-sweep.txt

# The designs are made once, by the Linux build, and read by every run, as
# a design file carried from one machine to another would be.
names=()
while IFS= read -r line; do
  case $line in '' | '#'*) continue ;; esac
  name=${line%%:*}
  sets=()
  for a in ${line#*:}; do sets+=(--set "$a"); done
  console_linux --new "${sets[@]}" --save "designs/$name"
  names+=("$name")
done <"$root/tests/windows/designs.txt"

size=357x203 # not a whole multiple of any base size
frames=0-11
console_linux --in pattern --size $size --frames $frames --out pattern.raw

echo "-- rendering the demo and ${#names[@]} designs with hud, hud-console and hud-console.exe" >&2
# The demo as `hud` renders it; its saved scene (the demo items and the demo
# design as stored settings) is then what the consoles render.
# The footage under the demo is made once, by the Linux build, and read by
# both consoles.
hud --demo --out - --save-scene hud/demo-scene.json >hud/demo.raw
console_linux --scene "$root/examples/demo-scene.json" --in demo --frames 0-89 --out demo-footage.raw
for build in linux windows; do
  "console_$build" --scene hud/demo-scene.json --in demo-footage.raw --frames 0-89 --out $build/demo.raw \
    --save $build/demo --save-scene $build/demo-scene.json --log $build/demo.log
done
for name in "${names[@]}"; do
  hud --scene scene.json --design "designs/$name-0.hud" --in - --size $size --frames $frames \
    --out - --save-scene "hud/$name-scene.json" <pattern.raw >"hud/$name.raw"
  for build in linux windows; do
    "console_$build" --scene scene.json --design "designs/$name-0.hud" --in pattern.raw \
      --size $size --frames $frames --out "$build/$name.raw" --save "$build/$name" \
      --save-scene "$build/$name-scene.json" --log "$build/$name.log"
  done
done

# Where two frame files first differ, as frame, pixel and channel.
locate() { # byte offset (from 1), width, height
  local i=$(($1 - 1)) frame_bytes=$(($2 * $3 * 4))
  local p=$(((i % frame_bytes) / 4))
  echo "frame index $((i / frame_bytes)), pixel ($((p % $2)), $((p / $2))), channel $((i % 4))"
}

same=0
differ=0
compare() { # folder folder file [width height]
  local a=$1/$3 b=$2/$3 out where=""
  if [ ! -s "$a" ] || [ ! -f "$b" ]; then
    echo "MISSING $a or $b"
    differ=$((differ + 1))
  elif out=$(cmp "$a" "$b" 2>&1); then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    if [ $# -eq 5 ] && [[ $out =~ byte\ ([0-9]+) ]]; then
      where=" at $(locate "${BASH_REMATCH[1]}" "$4" "$5")"
    fi
    echo "DIFFERS $a $b$where: $out"
  fi
}

compare linux windows float-sweep.txt
for name in demo "${names[@]}"; do
  if [ "$name" = demo ]; then w=640 h=480; else w=${size%x*} h=${size#*x}; fi
  # Windows against Linux, file by file
  compare linux windows "$name.raw" "$w" "$h"
  compare linux windows "$name-0.hud"
  compare linux windows "$name-scene.json"
  compare linux windows "$name.log"
  # the console against the real host, so that it renders what hud renders
  compare hud linux "$name.raw" "$w" "$h"
  compare hud linux "$name-scene.json"
done

# A comparison of bare footage would prove little: the demo must draw.
if cmp -s demo-footage.raw hud/demo.raw; then
  echo "DIFFERS hud/demo.raw: the demo frames show no HUD over the footage"
  differ=$((differ + 1))
fi
for name in "${names[@]}"; do
  if [ "$name" != defaults ] && cmp -s pattern.raw "linux/$name.raw"; then
    echo "note: design $name draws nothing yet"
  fi
done

if [ $differ -eq 0 ]; then
  echo "PASS: windows build under wine matches linux in all $same comparisons (demo and ${#names[@]} designs)"
  rm -f ./*/*.raw ./*.raw # large; the rest stays for a look
else
  echo "FAIL: windows build under wine: $differ of $((same + differ)) comparisons differ; files in $work"
fi
echo "windows: $same passed, $differ failed"
[ $differ -eq 0 ]
