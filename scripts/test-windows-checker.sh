#!/usr/bin/env bash
# Proves that check-windows-module.sh rejects the faults it is there for:
# each row builds a small 32-bit DLL with one fault and expects a FAIL with
# the matching reason; one faultless row must pass.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${HUD_MINGW_CXX:-i686-w64-mingw32-g++-posix}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/descriptor.cpp" <<'SRC'
extern "C" { __declspec(dllexport) int _mod_descrip[6] = {0x04121994, 2, 0x300}; }
SRC
cat >"$work/extra.cpp" <<'SRC'
extern "C" { __declspec(dllexport) int _mod_descrip[6] = {0x04121994, 2, 0x300}; }
extern "C" __declspec(dllexport) int hudExtra(void) { return 1; }
SRC
# Without the leading underscore in C the table would read "mod_descrip".
cat >"$work/undecorated.cpp" <<'SRC'
extern "C" { __declspec(dllexport) int mod_descrip[6] = {0x04121994, 2, 0x300}; }
SRC
cat >"$work/program.cpp" <<'SRC'
extern "C" { __declspec(dllexport) int _mod_descrip[6] = {0x04121994, 2, 0x300}; }
int main() { return _mod_descrip[1]; }
SRC
cat >"$work/runtime.cpp" <<'SRC'
#include <string>
std::string *hudName() { return new std::string(64, 'k'); }
extern "C" { __declspec(dllexport) int _mod_descrip[6] = {0x04121994, 2, 0x300}; }
SRC

static=(-static -static-libgcc -static-libstdc++)
# name | source | link flags | expected: PASS or the reason text
rows=(
  "good|descriptor.cpp|-shared ${static[*]}|PASS"
  "extra export|extra.cpp|-shared ${static[*]}|export table is not exactly _mod_descrip"
  "undecorated name|undecorated.cpp|-shared ${static[*]}|export table is not exactly _mod_descrip"
  "shared C++ runtime|runtime.cpp|-shared|imports libstdc++-6.dll"
  "program, not DLL|program.cpp|${static[*]}|not a DLL"
)

failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r name src flags expect <<<"$row"
  out="$work/${name// /_}.p"
  # shellcheck disable=SC2086  # flags is a word list
  "$cxx" -O1 -o "$out" "$work/$src" $flags
  result=$(scripts/check-windows-module.sh "$out" 2>&1) && rc=0 || rc=$?
  if [ "$expect" = PASS ]; then
    [ $rc -eq 0 ] && grep -q '^PASS' <<<"$result" && continue
  else
    [ $rc -ne 0 ] && grep -qF "FAIL: $(basename "$out"): $expect" <<<"$result" && continue
  fi
  echo "checker row '$name' expected '$expect', got (rc $rc):" >&2
  echo "$result" >&2
  failures=$((failures + 1))
done

if [ $failures -eq 0 ]; then
  echo "PASS: check-windows-module.sh decides all ${#rows[@]} fixture DLLs as expected"
else
  echo "FAIL: check-windows-module.sh misjudged $failures of ${#rows[@]} fixture DLLs"
  exit 1
fi
