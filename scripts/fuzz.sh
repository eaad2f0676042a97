#!/usr/bin/env bash
# Runs every fuzz target (or those named) for SECONDS each, all at once,
# one core each, on its seed corpus in fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     # default 600 s; settings scene edit design png
#
# The seed corpora are only read: what the fuzzer finds and keeps goes to
# a working folder, by default a fresh temporary one that is removed again
# when nothing was found (FUZZ_OUT=DIR to choose it and keep it), with each
# target's log, kept inputs and any finding (crash-*, timeout-*, oom-*,
# leak-*). Prints one line per target with its executions and coverage;
# exit status 0 only when no target found anything.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings scene edit design png)

scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null

out=${FUZZ_OUT:-}
if [ -z "$out" ]; then
  out=$(mktemp -d -t hud-fuzz-run.XXXXXX)
  trap '[ "$status" -ne 0 ] || rm -rf "$out"' EXIT
fi
status=1
echo "== fuzzing ${targets[*]} for $seconds s each; logs and findings in $out" >&2

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/$t/kept"
  # A slow frame or read is a finding: -timeout is per input.
  "$root/build/fuzz/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$t/" \
    "$out/$t/kept" "$root/fuzz/corpus/$t" >"$out/$t/log" 2>&1 </dev/null &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t/log")
  cov=$(grep -E '^#[0-9]+' "$out/$t/log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  findings=$(find "$out/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \
    -o -name 'leak-*' \) | wc -l)
  printf '%-9s %s executions, %s, %s findings\n' "$t" "${runs:-?}" "${cov:-cov ?}" "$findings"
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    status=1
    grep -E 'fuzz check failed|ERROR: |SUMMARY' "$out/$t/log" | head -5 >&2 || true
  fi
done
exit $status
