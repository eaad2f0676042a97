#!/usr/bin/env bash
# Checks a built Windows plug-in file as the renderer would see it:
#   - a 32-bit (i386) PE DLL;
#   - its export table names exactly one symbol, _mod_descrip (the name as
#     it appears in the table; the C symbol behind it is __mod_descrip, as
#     32-bit Windows adds an underscore of its own);
#   - its import table names only DLLs that every Windows installation has.
# Prints both tables as read, then one pass/fail line. Exit 0 only on pass.
#
# Allowed imports, and why:
#   KERNEL32.dll  the Win32 base API; present on every Windows.
#   msvcrt.dll    the system C runtime that MinGW targets by default; a
#                 protected system component of every Windows since 2000
#                 (unlike the versioned Visual C++ runtimes, which are not).
# Nothing else: libstdc++-6.dll, libgcc_s_dw2-1.dll and libwinpthread-1.dll
# are what a build that forgot to link the runtime statically would import.
set -euo pipefail

file=${1:?usage: check-windows-module.sh FILE.p}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
allowed_imports=(kernel32.dll msvcrt.dll)

dump=$("$objdump" -p "$file")
fail=()

grep -q 'file format pei-i386' <<<"$dump" || fail+=("not a 32-bit PE file")
# Characteristics bit 0x2000 marks a DLL.
chars=$(sed -n 's/^Characteristics[[:space:]]*0x\([0-9a-fA-F]*\).*/\1/p' <<<"$dump" | head -n1)
if [ -z "$chars" ] || (( (16#$chars & 0x2000) == 0 )); then
  fail+=("not a DLL")
fi

# Export names are the lines of the [Ordinal/Name Pointer] Table: "[ n] name".
mapfile -t exports < <(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/ s/^[[:space:]]*\[[[:space:]]*[0-9]*\] \(.*\)$/\1/p' <<<"$dump")
mapfile -t imports < <(sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' <<<"$dump")

echo "exports: ${exports[*]:-(none)}"
echo "imports: ${imports[*]:-(none)}"

if [ ${#exports[@]} -ne 1 ] || [ "${exports[0]:-}" != "_mod_descrip" ]; then
  fail+=("export table is not exactly _mod_descrip")
fi
for dll in "${imports[@]}"; do
  lower=${dll,,}
  ok=no
  for a in "${allowed_imports[@]}"; do [ "$lower" = "$a" ] && ok=yes; done
  [ $ok = yes ] || fail+=("imports $dll")
done

if [ ${#fail[@]} -eq 0 ]; then
  echo "PASS: $(basename "$file"): exports only _mod_descrip, imports only system DLLs"
else
  for f in "${fail[@]}"; do echo "FAIL: $(basename "$file"): $f"; done
  exit 1
fi
