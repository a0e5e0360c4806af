#!/usr/bin/env bash
# Fails when an executable could not start on Windows XP: it imports a DLL
# that is not part of Windows XP (or one of MinGW's runtime DLLs, which would
# have to travel with it), or a function that Windows XP's DLLs lack. Such
# functions must be looked up at run time with GetProcAddress instead.
#   check-xp-imports.sh EXE
set -euo pipefail
exe=$1
here=$(dirname "$(realpath "$0")")
denied="$here/xp-denied-imports.txt"

# The system DLLs of Windows XP the program may import from.
allowed_dlls="advapi32.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll imm32.dll
kernel32.dll mpr.dll msimg32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll oledlg.dll
psapi.dll rpcrt4.dll shell32.dll shfolder.dll shlwapi.dll urlmon.dll user32.dll userenv.dll
uxtheme.dll version.dll wininet.dll winmm.dll winspool.drv ws2_32.dll"

imports=$(i686-w64-mingw32-objdump -p "$exe" | awk '
  /^\tDLL Name:/ { dll = tolower($3); next }
  dll != "" && /^$/ { dll = ""; next }
  dll != "" && /^\t[0-9a-f]+\t/ { name = ($3 == "") ? "#" $2 : $3; print dll, name }')
[[ -n "$imports" ]] || { echo "no imports found in $exe"; exit 1; }

failures=0
while read -r dll function; do
  if ! grep -qw -- "$dll" <<<"$allowed_dlls"; then
    echo "not a Windows XP system DLL: $dll ($function)"; failures=$((failures + 1)); continue
  fi
  if grep -qx -- "$function" <(grep -v '^#' "$denied"); then
    echo "newer than Windows XP: $dll!$function"; failures=$((failures + 1)); continue
  fi
  # XP's msvcrt.dll has none of the later "secure" (_s) or locale (_l) variants.
  if [[ "$dll" == msvcrt.dll && "$function" =~ (_s|_l)$ ]]; then
    echo "newer than Windows XP: $dll!$function"; failures=$((failures + 1))
  fi
done <<<"$imports"

count=$(wc -l <<<"$imports")
if ((failures > 0)); then
  echo "$failures of $count imports would keep $exe from starting on Windows XP."
  echo "Look such functions up at run time (GetProcAddress) instead."
  exit 1
fi
echo "$count imports, all available on Windows XP."
