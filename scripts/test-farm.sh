#!/usr/bin/env bash
# Runs the README's farm recipes as they stand, the GNU parallel one-liner
# and the Slurm array script (once per array index, as Slurm would), over
# frames made here, and compares every frame with a one-process render.
#
# Usage: scripts/test-farm.sh HUD   (the built hud program)
set -euo pipefail
hud=$(realpath "$1")
root=$(realpath "$(dirname "$0")/..")
readme="$root/README.md"
examples="$root/examples"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# parallel keeps its state under $HOME; keep it in the test's own folder.
export HOME="$work/home" TMPDIR="$work"
mkdir -p "$HOME" "$work/bin"
ln -s "$hud" "$work/bin/hud"
export PATH="$work/bin:$PATH"

# The sh block that follows the marker line.
block() {
  awk -v marker="<!-- $1:" '
    index($0, marker) == 1 { found = 1; next }
    found && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }
  ' "$readme"
}

parallel_recipe=$(block farm-parallel)
slurm_script=$(block farm-slurm)
[ -n "$parallel_recipe" ] || { echo "README: no farm-parallel block" >&2; exit 1; }
[ -n "$slurm_script" ] || { echo "README: no farm-slurm block" >&2; exit 1; }

cd "$work"
cp "$examples/demo.hud" cockpit.hud     # blinkers at several rates, radar, horizon
cp "$examples/demo-scene.json" shot.json
mkdir render
ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i testsrc2=size=64x48:rate=30 \
  -frames:v 240 -start_number 0 render/f_%04d.png

hud render --quiet --design cockpit.hud --scene shot.json \
  --in render/f_%04d.png --out one/f_%04d.png --frames 0-239

compare() {
  local name=$1
  local frames
  frames=$(find out -name 'f_*.png' | wc -l)
  if [ "$frames" -ne 240 ]; then
    echo "$name: $frames frames, not 240" >&2
    exit 1
  fi
  for f in one/f_*.png; do
    cmp -s "$f" "out/${f#one/}" || { echo "$name: out/${f#one/} differs from one render" >&2; exit 1; }
  done
  echo "$name: 240 frames, each the same as one render's" >&2
}

bash -c "set -euo pipefail; $parallel_recipe"
compare "parallel recipe"

rm -rf out
printf '%s\n' "$slurm_script" > hud-farm.sbatch
array=$(sed -n 's/^#SBATCH --array=\([0-9]*\)-\([0-9]*\)$/\1 \2/p' hud-farm.sbatch)
[ -n "$array" ] || { echo "README: the Slurm script has no --array=A-B" >&2; exit 1; }
for task in $(seq $array); do
  SLURM_ARRAY_TASK_ID=$task SLURM_CPUS_PER_TASK=4 bash hud-farm.sbatch
done
compare "Slurm array script"
