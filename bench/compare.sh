#!/usr/bin/env bash
# hud render beside ffmpeg, in one run, on 1080p frames it makes itself
# (ffmpeg testsrc2, 300 frames) in a temporary folder: frames per second,
# the ratios hud / ffmpeg and hud / codec limit, and the output sizes.
#
#   bench/compare.sh [BUILD_DIR]      (default build/release; needs hyperfine)
#
# FRAMES=N and RUNS=N make it shorter or steadier.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
hud=$build/standin/hud
frames=${FRAMES:-300}
runs=${RUNS:-3}
cores=$(nproc)
for tool in hyperfine ffmpeg; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/hud-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "making $frames frames of 1920x1080 testsrc2 in $work" >&2
mkdir in
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v "$frames" \
  -pix_fmt rgba in/f_%04d.png
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v "$frames" \
  -c:v libx264 -pix_fmt yuv420p clip.mp4
"$hud" new --demo design.hud >/dev/null
scene=$root/examples/demo-scene.json
# The HUD alone, for ffmpeg to lay over the frames: the same design.
"$hud" render --quiet --design design.hud --scene "$scene" --size 1920x1080 --frames 0 \
  --out hud.png
hudrun="$hud render --quiet --design design.hud --scene $scene"
overlay="-filter_complex [0][1]overlay=format=auto,format=rgba"
raw="-f rawvideo -pix_fmt rgba -s 1920x1080 -r 30"
source="ffmpeg -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v $frames $raw -"

video=yes
if ! "$hud" render --quiet --design design.hud --in clip.mp4 --frames 0 --out probe.mp4 \
     >/dev/null 2>&1; then
  video=no
fi

# name#group#output to measure#command. group: png, raw or video; the ratios
# compare each hud row with the ffmpeg rows of its group.
rows=(
  "hud PNG->PNG, --jobs 1#png#out#rm -rf out && $hudrun --jobs 1 --in in/f_%04d.png --frames 1-$frames --out out/f_%04d.png"
  "hud PNG->PNG, --jobs $cores#png#out#rm -rf out && $hudrun --jobs $cores --in in/f_%04d.png --frames 1-$frames --out out/f_%04d.png"
  "ffmpeg overlay PNG->PNG, 1 thread#png#ffo#rm -rf ffo && mkdir ffo && ffmpeg -loglevel error -threads 1 -filter_threads 1 -i in/f_%04d.png -i hud.png $overlay -threads 1 ffo/f_%04d.png"
  "ffmpeg overlay PNG->PNG, default threads#png#ffo#rm -rf ffo && mkdir ffo && ffmpeg -loglevel error -i in/f_%04d.png -i hud.png $overlay ffo/f_%04d.png"
  "codec limit: ffmpeg PNG->PNG, no filter#limit#ffc#rm -rf ffc && mkdir ffc && ffmpeg -loglevel error -i in/f_%04d.png -pix_fmt rgba ffc/f_%04d.png"
  "raw source alone (testsrc2 to wc)#rawsrc#-#$source | wc -c >/dev/null"
  "hud raw pipe, --jobs $cores#raw#-#$source | $hudrun --jobs $cores --in - --size 1920x1080 --out - | wc -c >/dev/null"
  "ffmpeg rawvideo overlay, default threads#raw#-#$source | ffmpeg -loglevel error $raw -i - -i hud.png $overlay -f rawvideo - | wc -c >/dev/null"
)
if [ "$video" = yes ]; then
  rows+=(
    "hud H.264->H.264, --jobs $cores#video#hud.mp4#$hudrun --jobs $cores --in clip.mp4 --out hud.mp4"
    "ffmpeg overlay H.264->H.264#video#ff.mp4#ffmpeg -loglevel error -y -i clip.mp4 -i hud.png -filter_complex [0][1]overlay -c:v libx264 -pix_fmt yuv420p ff.mp4"
  )
fi

declare -A fps size group
for row in "${rows[@]}"; do
  IFS='#' read -r name grp out command <<<"$row"
  echo "== $name" >&2
  hyperfine --style basic --runs "$runs" --export-csv time.csv "$command" >&2
  # The command may hold commas: the mean is the seventh field from the end.
  mean=$(awk -F, 'NR == 2 { print $(NF - 6) }' time.csv)
  fps[$name]=$(awk -v n="$frames" -v t="$mean" 'BEGIN { printf "%.1f", n / t }')
  group[$name]=$grp
  if [ "$out" = - ]; then size[$name]=-; else size[$name]=$(du -sb "$out" | cut -f1); fi
done

best() { # the best fps of a group's ffmpeg rows
  local b=0
  for name in "${!group[@]}"; do
    [ "${group[$name]}" = "$1" ] && [[ $name == ffmpeg* || $name == codec* ]] &&
      b=$(awk -v a="$b" -v c="${fps[$name]}" 'BEGIN { print (c > a ? c : a) }')
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

limit=$(best limit)
printf '\n%d frames of 1920x1080, %d cores, mean of %d runs\n\n' "$frames" "$cores" "$runs"
printf '| %s | %s | %s | %s | %s |\n' "run" "fps" "hud / ffmpeg" "hud / codec limit" "output bytes"
printf '|---|---:|---:|---:|---:|\n'
for row in "${rows[@]}"; do
  IFS='#' read -r name grp _ _ <<<"$row"
  vs=- vsLimit=-
  if [[ $name == hud* ]]; then
    vs=$(ratio "${fps[$name]}" "$(best "$grp")")
    [ "$grp" = png ] && vsLimit=$(ratio "${fps[$name]}" "$limit")
  fi
  printf '| %s | %s | %s | %s | %s |\n' "$name" "${fps[$name]}" "$vs" "$vsLimit" "${size[$name]}"
done
[ "$video" = yes ] || printf '\nvideo rows skipped: this hud does not read video with --in clip.mp4\n'
