#!/usr/bin/env bash
# The tree meter against what it must see: two processes that each touch
# 24 MiB at once add up (one process's figure, as GNU time gives, would be
# half), a command's exit status passes through, and a command that cannot
# start is an error.
#
#   tests/tree_meter_test.sh HUD_TREE_METER
set -euo pipefail
meter=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/hud-tree-meter-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "tree_meter_test: $*" >&2; exit 1; }

# dd fills its 24 MiB block from /dev/zero, then waits on the full pipe
# until sleep ends: each holds its block for the sampler to see.
hold='dd if=/dev/zero bs=24M count=1 status=none | sleep 0.4'
"$meter" "$work/two" sh -c "$hold & $hold; wait"
read -r seconds kib processes <"$work/two"
[ "$kib" -ge $((2 * 24 * 1024)) ] || fail "two 24 MiB processes measured as $kib KiB"
[ "$kib" -lt $((2 * 24 * 1024 + 32 * 1024)) ] || fail "two 24 MiB processes measured as $kib KiB"
[ "$processes" -ge 5 ] || fail "a tree of 5 processes seen as $processes"
awk -v s="$seconds" 'BEGIN { exit !(s >= 0.4 && s < 10) }' || fail "wall time $seconds s for a 0.4 s tree"

status=0
"$meter" "$work/three" sh -c 'exit 3' || status=$?
[ "$status" -eq 3 ] || fail "exit status 3 passed on as $status"

status=0
"$meter" "$work/none" "$work/no-such-program" 2>"$work/none.err" || status=$?
[ "$status" -eq 127 ] || fail "a program that cannot start gave status $status"
echo "tree meter: $kib KiB for two 24 MiB processes, $processes processes"
