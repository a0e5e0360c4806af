#!/usr/bin/env bash
# Fails when the shipped executable is not what it must be to run where it
# is meant to: a 32-bit (PE32, i386) Windows GUI program whose subsystem
# version Windows XP accepts (5.1 at most), stripped of symbols and debug
# sections, with relocations for ASLR, DEP enabled and its resources in it,
# and without a load-time import of the common controls or dialogs (bound at
# their first call, so that the start reads the lists meanwhile). Prints its
# size.
#   check-pe-shape.sh EXE
set -euo pipefail
exe=$1
headers=$(i686-w64-mingw32-objdump -p "$exe")
sections=$(i686-w64-mingw32-objdump -h "$exe")

failures=0
fail() { echo "$exe: $1"; failures=$((failures + 1)); }
field() { awk -v name="$1" '$1 == name { print $2; exit }' <<<"$headers"; }

grep -q 'file format pei-i386' <<<"$headers" || fail "not a 32-bit Windows (pei-i386) image"
[[ $(field Magic) == 010b ]] || fail "not PE32 (Magic $(field Magic))"
[[ $(field Subsystem) == 00000002 ]] || fail "not a Windows GUI program (Subsystem $(field Subsystem))"
major=$(field MajorSubsystemVersion)
minor=$(field MinorSubsystemVersion)
((major < 5 || (major == 5 && minor <= 1))) || fail "subsystem version $major.$minor: Windows XP needs 5.1 or lower"
grep -q 'symbols stripped' <<<"$headers" || fail "carries a symbol table"
grep -q 'DYNAMIC_BASE' <<<"$headers" || fail "cannot be relocated (no DYNAMIC_BASE)"
grep -q 'NX_COMPAT' <<<"$headers" || fail "not marked for DEP (no NX_COMPAT)"
grep -qE '^ *[0-9]+ \.debug' <<<"$sections" && fail "carries debug sections"
grep -qE '^ *[0-9]+ \.rsrc ' <<<"$sections" || fail "has no resources (icon, manifest, version)"
grep -qiE 'DLL Name: (comctl32|comdlg32)\.dll' <<<"$headers" &&
  fail "imports $(grep -ioE '(comctl32|comdlg32)\.dll' <<<"$headers" | head -1) at load time"

size=$(stat -c %s "$exe")
if ((failures > 0)); then
  exit 1
fi
echo "PE32 i386 Windows GUI, subsystem $major.$minor, stripped: $size bytes ($((size / 1024)) KiB)."
