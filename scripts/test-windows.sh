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
#      host calls byte for byte;
#   5. plays every edit script of tests/windows/edit-scripts.txt, a script
#      that opens all ten panels on every design, and one generated from its
#      dump that edits every control, with `hud edit` (Linux) and with
#      hud-console --edit (Linux, and Windows under Wine), and compares every
#      panel dump, saved design, file saved from a panel, log and exit
#      status byte for byte.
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
cp tests/windows/scene.json tests/windows/edit-scene.json tests/windows/all-panels.txt "$work/"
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

# Edit sessions. Each build plays in a folder of its own (edit-hud,
# edit-linux, edit-windows), where each case leaves NAME.dump (every panel
# as it opened), NAME.status (the exit status), NAME.hud (the design, when
# saved), the files its "Save HUD" wrote and, from the consoles, NAME.log
# (the module's messages and the outcome). Scripts and scenes are read from
# the work folder above; what the programs print goes to output/.
mkdir -p edits starts output edit-hud edit-linux edit-windows
edit_hud() { # name script scene; hud's dump is its standard output without the "wrote" line
  local status=0
  "$linux/standin/hud" edit --module "$linux/kelvra_hud.so" "$1.hud" --script "$2" --scene "$3" \
    --dump-panels >"../output/$1.hud.out" 2>"../output/$1.hud.err" || status=$?
  grep -v '^hud: wrote ' "../output/$1.hud.out" >"$1.dump" || true
  return $status
}
edit_linux() {
  "$linux/standin/hud-console" --module "$linux/kelvra_hud.so" --edit "$1.hud" --script "$2" \
    --scene "$3" --dump "$1.dump" --log "$1.log" 2>"../output/$1.linux.err"
}
edit_windows() {
  wine "$root/build/windows/standin/hud-console.exe" --module ../../kelvra_hud.p --edit "$1.hud" \
    --script "$2" --scene "$3" --dump "$1.dump" --log "$1.log" 2>"../output/$1.windows.err"
}
play() { # name script scene [start design]: the case in every build's folder
  local build status
  for build in hud linux windows; do
    [ -z "${4:-}" ] || cp "$4" "edit-$build/$1.hud"
    status=0
    (cd "edit-$build" && "edit_$build" "$1" "../$2" "../$3") || status=$?
    echo $status >"edit-$build/$1.status"
  done
}

# The cases, each script split out to edits/NAME.txt and its design made
# by the Linux build.
cases=()
while IFS= read -r line; do
  if [[ $line =~ ^==\ ([a-z0-9-]+):\ *(.*)$ ]]; then
    cases+=("${BASH_REMATCH[1]}")
    : >"edits/${BASH_REMATCH[1]}.txt"
    if [ "${BASH_REMATCH[2]}" != new ]; then
      sets=()
      for a in ${BASH_REMATCH[2]}; do sets+=(--set "$a"); done
      console_linux --new "${sets[@]}" --save "starts/${BASH_REMATCH[1]}"
    fi
  elif [ ${#cases[@]} -gt 0 ]; then
    printf '%s\n' "$line" >>"edits/${cases[-1]}.txt"
  fi
done <"$root/tests/windows/edit-scripts.txt"

echo "-- playing ${#cases[@]} edit scripts, and all panels on ${#names[@]} designs" >&2
for name in "${cases[@]}"; do
  start=starts/$name-0.hud
  [ -f "$start" ] || start=
  play "$name" "edits/$name.txt" edit-scene.json $start
done
for name in "${names[@]}"; do
  play "panels-$name" all-panels.txt scene.json "designs/$name-0.hud"
done
awk -f "$root/tests/windows/every-control.awk" edit-linux/panels-defaults.dump all-panels.txt \
  >edits/every-control.txt
play every-control edits/every-control.txt scene.json designs/defaults-0.hud
sessions=$((${#cases[@]} + ${#names[@]} + 1))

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

# Every file of the edit sessions, Windows against Linux, and the Linux
# console against `hud` (which keeps no log).
files_in() { (cd "$1" && ls | grep -v "$2" || true); } # folder, pattern of names left out
compare_folders() { # folder folder [pattern of names left out]
  local file leave=${3:-'^$'}
  if [ "$(files_in "$1" "$leave")" != "$(files_in "$2" "$leave")" ]; then
    echo "DIFFERS $1 $2: not the same files"
    diff <(files_in "$1" "$leave") <(files_in "$2" "$leave") | head -20
    differ=$((differ + 1))
  fi
  for file in $(files_in "$1" "$leave"); do
    [ -f "$2/$file" ] || continue
    if cmp -s "$1/$file" "$2/$file"; then
      same=$((same + 1))
    else
      differ=$((differ + 1))
      echo "DIFFERS $1/$file $2/$file: $(cmp "$1/$file" "$2/$file" 2>&1 | head -1)"
    fi
  done
}
IFS=$'\n' # names with blanks, as a script may save under
compare_folders edit-linux edit-windows
compare_folders edit-hud edit-linux '\.log$'
unset IFS

# A comparison of bare footage would prove little: the demo must draw.
if cmp -s demo-footage.raw hud/demo.raw; then
  echo "DIFFERS hud/demo.raw: the demo frames show no HUD over the footage"
  differ=$((differ + 1))
fi
# Equal files prove little when they are empty: every design shows all ten
# panels, and the script that edits every control changes the design.
for name in "${names[@]}"; do
  shown=$(grep -c '^panel ' "edit-linux/panels-$name.dump" || true)
  if [ "$shown" != 10 ]; then
    echo "DIFFERS edit-linux/panels-$name.dump: $shown panels, not ten"
    differ=$((differ + 1))
  fi
done
editable=$(grep '^  [0-9]' edit-linux/panels-defaults.dump | grep -vc ' handler$' || true)
if [ "$(grep -c '^ *set ' edits/every-control.txt)" != "$editable" ] ||
  cmp -s edit-linux/every-control.hud designs/defaults-0.hud; then
  echo "DIFFERS edits/every-control.txt: it does not edit every control"
  differ=$((differ + 1))
fi
for name in "${names[@]}"; do
  if [ "$name" != defaults ] && cmp -s pattern.raw "linux/$name.raw"; then
    echo "note: design $name draws nothing yet"
  fi
done

if [ $differ -eq 0 ]; then
  echo "PASS: windows build under wine matches linux in all $same comparisons (demo, ${#names[@]} designs, $sessions edit sessions)"
  rm -f ./*/*.raw ./*.raw # large; the rest stays for a look
else
  echo "FAIL: windows build under wine: $differ of $((same + differ)) comparisons differ; files in $work"
fi
echo "windows: $same passed, $differ failed"
[ $differ -eq 0 ]
