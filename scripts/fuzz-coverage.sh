#!/usr/bin/env bash
# What the fuzz targets' corpora reach: replays each target's inputs (the
# seeds, and the kept inputs of a `scripts/fuzz.sh` working folder) through
# a coverage build and prints llvm-cov's report for every source file it
# reaches, in the target and in the module it loads.
#
#   scripts/fuzz-coverage.sh [FUZZ_OUT] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings scene edit design png)

scripts/install-deps.sh
cmake --preset fuzz-coverage >/dev/null
cmake --build --preset fuzz-coverage -j"$(nproc)" --target "${targets[@]/%/_fuzz}" >/dev/null
build=$root/build/fuzz-coverage
profiles=$(mktemp -d -t hud-fuzz-coverage.XXXXXX)
trap 'rm -rf "$profiles"' EXIT

for t in "${targets[@]}"; do
  inputs=("$root/fuzz/corpus/$t")
  [ -n "$out" ] && [ -d "$out/$t/kept" ] && inputs+=("$out/$t/kept")
  # %m: the program and the module it loads each write their own profile.
  LLVM_PROFILE_FILE="$profiles/$t-%m.profraw" "$build/fuzz/${t}_fuzz" -runs=0 -artifact_prefix="$profiles/" "${inputs[@]}" \
    >"$profiles/$t.log" 2>&1
  llvm-profdata merge -sparse "$profiles/$t"-*.profraw -o "$profiles/$t.profdata"
  echo "== $t: $(find "${inputs[@]}" -type f | wc -l) inputs"
  llvm-cov report "$build/fuzz/${t}_fuzz" -object "$build/kelvra_hud.so" \
    -instr-profile="$profiles/$t.profdata" -ignore-filename-regex='^/usr/|(^|/)(fuzz|tests)/[^/]*$' |
    sed "s|$root/||" | awk '$1 ~ /\./ && $2 == $3 { next } NF > 1 || /^-/' # files it reaches
done
