#!/usr/bin/env bash
# hud's start-up beside its peers, in one run: the commands that read no
# video and no image through OpenImageIO (which load neither libav nor
# OpenImageIO), a render's first use of the video part, and as peers
# `ffprobe -version`, `ffmpeg -version` and an empty C++ program (the
# floor: the loader, libstdc++ and the kernel's exec). Each command is timed
# by `hyperfine -N` in rounds, interleaved (every command once per round of
# RUNS runs), so that a change in the machine's load falls on all of them;
# each figure is the median of the rounds' means, with the rounds' min and
# max. The table gives each hud row against ffprobe (its ratio: above 1, hud
# starts faster) and the floor's time in it.
#
#   bench/startup.sh [BUILD_DIR]      (default build/release)
#
# Environment: ROUNDS=N (5), RUNS=N runs per command and round (20),
# SMALL=1 a smoke run (2 rounds of 3 runs) that fails on an error, never on
# speed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
hud=$build/standin/hud
for tool in hyperfine jq ffmpeg ffprobe c++ "$hud"; do
  command -v "$tool" >/dev/null || { echo "startup.sh: $tool is missing" >&2; exit 1; }
done
rounds=${ROUNDS:-5} runs=${RUNS:-20}
if [ "${SMALL:-0}" = 1 ]; then rounds=2 runs=3; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hud-startup-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo 'int main() { return 0; }' >empty.cpp
c++ -O2 -o empty empty.cpp
"$hud" new --demo demo.hud >/dev/null

names=(
  "hud --help"
  "hud --version"
  "hud render --help"
  "hud show demo.hud"
  "hud set demo.hud boxOn[0]=1"
  "hud render, one PNG frame"
  "hud render, one video frame (loads libav)"
  "ffprobe -version"
  "ffmpeg -version"
  "empty C++ program"
)
commands=(
  "$hud --help"
  "$hud --version"
  "$hud render --help"
  "$hud show demo.hud"
  "$hud set demo.hud boxOn[0]=1"
  "$hud render --demo --quiet --frames 0 --size 16x16 --out frame.png"
  "$hud render --demo --quiet --frames 0 --size 16x16 --out frame.mp4"
  "ffprobe -version"
  "ffmpeg -version"
  "$work/empty"
)
peer=7 floor=9

# Every round times each command in turn; its means in seconds, one line
# per round.
for ((r = 0; r < rounds; r++)); do
  hyperfine -N --style none --warmup 2 --runs "$runs" --export-json "round$r.json" \
    "${commands[@]}" >/dev/null 2>"round$r.log" || { cat "round$r.log" >&2; exit 1; }
  jq -r '[.results[].mean] | @tsv' "round$r.json" >>means.tsv
done

median_of_column() { # column (from 1): median, min, max in ms
  cut -f"$1" means.tsv | sort -g | awk '{ v[NR] = $1 * 1000 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
          printf "%.1f %.1f %.1f\n", m, v[1], v[NR] }'
}

echo "start-up, $rounds rounds of $runs runs each, load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '| %-42s | %8s | %8s | %8s | %10s |\n' command "ms" min max "vs ffprobe"
printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..44})" ---------: ---------: ---------: -----------:
read -r peer_ms _ _ < <(median_of_column $((peer + 1)))
for i in "${!names[@]}"; do
  read -r ms low high < <(median_of_column $((i + 1)))
  ratio=$(awk -v p="$peer_ms" -v m="$ms" 'BEGIN { printf "%.2f", p / m }')
  printf '| %-42s | %8s | %8s | %8s | %10s |\n' "${names[$i]}" "$ms" "$low" "$high" "$ratio"
done
read -r floor_ms _ _ < <(median_of_column $((floor + 1)))
echo "(ratio: ffprobe -version's time over the row's; the empty program, the floor, takes $floor_ms ms)"
