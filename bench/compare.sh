#!/usr/bin/env bash
# hud render beside what a user would run instead, in one run, pinned to the
# same cores, on frames and a clip it makes itself (ffmpeg testsrc2; the clip
# carries an AAC track from ffmpeg's sine source) in a temporary folder.
#
#   bench/compare.sh [BUILD_DIR]      (default build/release)
#
# Each group of rows is one job done several ways: hud, its peers and the
# codec limit (the same job with no overlay). A group's rows run in rounds,
# interleaved (hud, peer, limit, hud, peer, limit, ...; each round starts
# one row later), so that a change in the machine's load falls on all of
# them. Each row's figures are the median of the rounds with their min and
# max, and the peak memory of its whole process tree (bench/tree_meter.cpp
# says how). A second table gives each hud row against every other row of
# its group: hud's frames per second over the other's (above 1: hud is
# faster), hud's peak memory and output bytes over the other's.
#
# Environment:
#   ROUNDS=N        rounds per group (3)
#   FRAMES=N        frames at 1920x1080 (300: a 10 s clip at 30 fps)
#   UHD=1           also 3840x2160 rows, of FRAMES_UHD frames (150); the
#                   one-thread group is left out there unless ONLY names it
#   CORES=LIST      pin every row to these cores (a taskset list: CORES=0,1);
#                   default: every core this process may run on
#   ONLY="G ..."    only these groups: single png raw h264
#   SMALL=1         a smoke run: 320x240, 20 frames, one round; it fails on
#                   an error or a wrong output, never on speed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
hud=$build/standin/hud
meter=$build/bench/hud_tree_meter
for tool in ffmpeg ffprobe taskset "$hud" "$meter"; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done

small=${SMALL:-0}
if [ "$small" = 1 ]; then
  sizes=(320x240) rounds=1 frames=(20)
else
  sizes=(1920x1080) rounds=${ROUNDS:-3} frames=("${FRAMES:-300}")
  if [ "${UHD:-0}" = 1 ]; then sizes+=(3840x2160) frames+=("${FRAMES_UHD:-150}"); fi
fi
only=${ONLY:-single png raw h264}

# The cores: a taskset list, and how many it names.
allowed=$(taskset -pc $$ | sed 's/.*: //')
cpus=${CORES:-$allowed}
count_cpus() {
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}
jobs=$(count_cpus "$cpus")
first_cpu=${cpus%%[,-]*}
taskset -c "$cpus" true || { echo "compare.sh: cannot pin to cores $cpus" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/hud-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/examples/demo-scene.json" scene.json
"$hud" new --demo design.hud >/dev/null
q="-nostdin -loglevel error"
hudrun="$(printf %q "$hud") render --quiet --design design.hud --scene scene.json"

load() { cut -d' ' -f1-3 /proc/loadavg; }

make_inputs() { # SIZE FRAMES GROUPS: the PNG frames, the clip and the HUD as a still
  local size=$1 n=$2 groups=$3
  local src="-f lavfi -i testsrc2=size=$size:rate=30"
  echo "making $n frames of $size in $work" >&2
  if [[ " $groups " == *" single "* || " $groups " == *" png "* ]]; then
    mkdir -p "in-$size"
    ffmpeg $q $src -frames:v "$n" -pix_fmt rgba "in-$size/f_%04d.png"
  fi
  if [[ " $groups " == *" h264 "* ]]; then
    local seconds
    seconds=$(awk -v n="$n" 'BEGIN { printf "%.4f", n / 30 }')
    ffmpeg $q $src -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
      -frames:v "$n" -c:v libx264 -preset fast -crf 20 -g 60 -pix_fmt yuv420p \
      -c:a aac -b:a 128k "clip-$size.mp4"
  fi
  # The same design rendered once with its alpha, for ffmpeg to lay over.
  $hudrun --size "$size" --frames 0-0 --out "hud-$size.png"
}

# The rows of one size, as data: group#role#name#output#command. role: hud,
# peer or limit. output: a folder of PNG frames (ending in /), a video
# (.mp4) or the byte count of a raw stream (.count); it is removed before
# each run and checked after the first.
define_rows() { # SIZE FRAMES
  local size=$1 n=$2
  local png="in-$size/f_%04d.png" still="hud-$size.png" clip="clip-$size.mp4"
  local overlay="'[0:v][1:v]overlay=format=auto,format=rgba'"
  local raw="-f rawvideo -pix_fmt rgba -s $size -r 30"
  local testsrc="-f lavfi -i testsrc2=size=$size:rate=30"
  local source="ffmpeg $q $testsrc -frames:v $n $raw -"
  local x264="-c:v libx264 -preset medium -crf 23 -pix_fmt yuv420p"
  local one="-threads 1"
  rows=(
    "single#hud#hud PNG->PNG, --jobs 1#single-hud/#$hudrun --jobs 1 --in $png --frames 1-$n --out single-hud/f_%04d.png"
    "single#peer#ffmpeg overlay PNG->PNG, 1 thread#single-ff/#ffmpeg $q $one -i $png $one -i $still -filter_complex_threads 1 -filter_complex $overlay $one single-ff/f_%04d.png"
    "single#limit#codec limit: ffmpeg PNG->PNG, 1 thread#single-limit/#ffmpeg $q $one -i $png $one -pix_fmt rgba single-limit/f_%04d.png"

    "png#hud#hud PNG->PNG, --jobs $jobs#png-hud/#$hudrun --jobs $jobs --in $png --frames 1-$n --out png-hud/f_%04d.png"
    "png#peer#ffmpeg overlay PNG->PNG#png-ff/#ffmpeg $q -i $png -i $still -filter_complex $overlay png-ff/f_%04d.png"
    "png#limit#codec limit: ffmpeg PNG->PNG#png-limit/#ffmpeg $q -i $png -pix_fmt rgba png-limit/f_%04d.png"

    "raw#hud#hud raw pipe, --jobs $jobs#raw-hud.count#$source | $hudrun --jobs $jobs --in - --size $size --out - | wc -c >raw-hud.count"
    "raw#peer#ffmpeg rawvideo overlay in the pipe#raw-ff.count#$source | ffmpeg $q $raw -i - -i $still -filter_complex $overlay -f rawvideo - | wc -c >raw-ff.count"
    "raw#peer#ffmpeg source and overlay in one process#raw-ff1.count#ffmpeg $q $testsrc -i $still -filter_complex $overlay -frames:v $n -f rawvideo - | wc -c >raw-ff1.count"
    "raw#limit#raw source alone#raw-limit.count#$source | wc -c >raw-limit.count"

    "h264#hud#hud H.264->H.264, --jobs $jobs#h264-hud.mp4#$hudrun --jobs $jobs --in $clip --codec libx264 --crf 23 --pix-fmt yuv420p --out h264-hud.mp4"
    "h264#peer#pipe recipe: ffmpeg to hud to ffmpeg#h264-pipe.mp4#ffmpeg $q -i $clip -f rawvideo -pix_fmt rgba - | $hudrun --jobs $jobs --in - --size $size --out - | ffmpeg $q $raw -i - -i $clip -map 0:v -map 1:a $x264 -c:a copy h264-pipe.mp4"
    "h264#peer#ffmpeg overlay of a still PNG#h264-ff.mp4#ffmpeg $q -i $clip -i $still -filter_complex '[0:v][1:v]overlay[v]' -map '[v]' -map 0:a $x264 -c:a copy h264-ff.mp4"
    "h264#limit#codec limit: ffmpeg transcode, no filter#h264-limit.mp4#ffmpeg $q -i $clip -map 0:v -map 0:a $x264 -c:a copy h264-limit.mp4"
  )
}

clear_output() {
  rm -rf "$1"
  if [[ $1 == */ ]]; then mkdir "$1"; fi
}

# An output that is not what the job makes is an error, whatever the speed.
check_output() { # OUTPUT SIZE FRAMES NAME
  local out=$1 w=${2%x*} h=${2#*x} n=$3 name=$4 got want
  case $out in
    */) got=$(find "$out" -name '*.png' | wc -l) want=$n ;;
    *.count) got=$(cat "$out") want=$((n * w * h * 4)) ;;
    *.mp4)
      got=$(ffprobe -v error -select_streams v:0 -count_packets \
        -show_entries stream=nb_read_packets -of csv=p=0 "$out")
      want=$n
      [ -n "$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$out")" ] ||
        { echo "compare.sh: $name: $out has no audio" >&2; exit 1; } ;;
  esac
  [ "$got" = "$want" ] || { echo "compare.sh: $name: $out holds $got, not $want" >&2; exit 1; }
}

declare -A seconds peak bytes
run_row() { # KEY GROUP OUTPUT COMMAND
  local key=$1 group=$2 out=$3 command=$4 pin=$cpus
  [ "$group" = single ] && pin=$first_cpu
  clear_output "$out"
  if ! taskset -c "$pin" "$meter" result bash -c "$command" </dev/null >run.out 2>run.err; then
    echo "compare.sh: failed: $command" >&2
    cat run.err >&2
    exit 1
  fi
  local s kib
  read -r s kib _ <result
  seconds[$key]+="$s " peak[$key]+="$kib "
}

# median min max of a list of numbers
stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 }
  END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'; }
median() { stats "$1" | cut -d' ' -f1; }

declare -A loads
table=() # size#group#role#name#output in the order run
for i in "${!sizes[@]}"; do
  size=${sizes[$i]} n=${frames[$i]} groups=$only
  [ "$size" = 3840x2160 ] && [ -z "${ONLY:-}" ] && groups=${groups/single/}
  make_inputs "$size" "$n" "$groups"
  define_rows "$size" "$n"
  loads[$size]="$(load)"
  for group in $groups; do
    group_rows=()
    for row in "${rows[@]}"; do [[ $row == "$group#"* ]] && group_rows+=("$row"); done
    [ ${#group_rows[@]} -gt 0 ] || { echo "compare.sh: no group $group (single png raw h264)" >&2; exit 1; }
    for row in "${group_rows[@]}"; do
      IFS='#' read -r _ role name out _ <<<"$row"
      table+=("$size#$group#$role#$name#$out")
    done
    for ((r = 0; r < rounds; r++)); do
      for ((k = 0; k < ${#group_rows[@]}; k++)); do
        row=${group_rows[$(((k + r) % ${#group_rows[@]}))]}
        IFS='#' read -r _ role name out command <<<"$row"
        echo "== $size, round $((r + 1))/$rounds: $name (load $(load))" >&2
        run_row "$size#$name" "$group" "$out" "$command"
        if [ "$r" = 0 ]; then
          check_output "$out" "$size" "$n" "$name"
          if [[ $out == *.count ]]; then bytes[$size#$name]=-; else bytes[$size#$name]=$(du -sb "$out" | cut -f1); fi
        fi
      done
    done
  done
  loads[$size]+=" -> $(load)"
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.2f", a / b; else print "-" }'; }

printf '\ncores %s (%d), %d round(s) per group, interleaved; median (min-max) wall time\n' \
  "$cpus" "$jobs" "$rounds"
for i in "${!sizes[@]}"; do
  printf '%s: %d frames; load average (1, 5, 15 min) before and after: %s\n' \
    "${sizes[$i]}" "${frames[$i]}" "${loads[${sizes[$i]}]}"
done
printf '\n| size | run | median s | min s | max s | fps | peak MiB | output bytes |\n'
printf '|---|---|---:|---:|---:|---:|---:|---:|\n'
for entry in "${table[@]}"; do
  IFS='#' read -r size group role name _ <<<"$entry"
  n=${frames[0]}
  for i in "${!sizes[@]}"; do [ "${sizes[$i]}" = "$size" ] && n=${frames[$i]}; done
  read -r med lo hi <<<"$(stats "${seconds[$size#$name]}")"
  fps=$(awk -v n="$n" -v t="$med" 'BEGIN { printf "%.1f", n / t }')
  mib=$(awk -v k="$(median "${peak[$size#$name]}")" 'BEGIN { printf "%.0f", k / 1024 }')
  printf '| %s | %s | %.2f | %.2f | %.2f | %s | %s | %s |\n' \
    "$size" "$name" "$med" "$lo" "$hi" "$fps" "$mib" "${bytes[$size#$name]}"
done

printf '\n| size | hud row | against | speed (hud fps / its fps) | peak memory (hud / its) | output bytes (hud / its) |\n'
printf '|---|---|---|---:|---:|---:|\n'
for entry in "${table[@]}"; do
  IFS='#' read -r size group role name _ <<<"$entry"
  [ "$role" = hud ] || continue
  for other in "${table[@]}"; do
    IFS='#' read -r osize ogroup orole oname _ <<<"$other"
    [ "$osize" = "$size" ] && [ "$ogroup" = "$group" ] && [ "$orole" != hud ] || continue
    speed=$(ratio "$(median "${seconds[$size#$oname]}")" "$(median "${seconds[$size#$name]}")")
    memory=$(ratio "$(median "${peak[$size#$name]}")" "$(median "${peak[$size#$oname]}")")
    size_ratio=$(ratio "${bytes[$size#$name]}" "${bytes[$size#$oname]}")
    printf '| %s | %s | %s | %s | %s | %s |\n' "$size" "$name" "$oname" "$speed" "$memory" "$size_ratio"
  done
done
