#!/usr/bin/env bash
# Writes an import library whose DLL is loaded at the first call of one of
# its functions rather than when the program starts. Made from MinGW's own
# import library, less the functions Windows XP lacks: those still come from
# the ordinary import library, where the XP import check sees them.
#   make-delay-lib.sh TRIPLET DLL OUTPUT   e.g. i686-w64-mingw32 shell32 libshell32_delay.a
set -euo pipefail
triplet=$1 dll=$2 output=$3
here=$(dirname "$(realpath "$0")")
library=/usr/$triplet/lib/lib$dll.a
[[ -f "$library" ]] || { echo "no import library $library" >&2; exit 1; }

# 32-bit names carry a leading underscore and a stdcall @N suffix: the
# definition keeps the suffix and --kill-at drops it from the imported name.
kill_at=()
[[ $triplet == i686-* ]] && kill_at=(--kill-at)
definition=$(mktemp)
trap 'rm -f "$definition"' EXIT
{
  echo "LIBRARY $dll.dll"
  echo "EXPORTS"
  "$triplet-nm" -g "$library" | awk -v strip="${kill_at[*]:+_}" -v denied="$here/xp-denied-imports.txt" '
    BEGIN { while ((getline line < denied) > 0) if (line !~ /^#/ && line != "") xp_lacks[line] = 1 }
    $2 == "T" {
      name = $3; if (strip != "") sub(/^_/, "", name)
      bare = name; sub(/@[0-9]+$/, "", bare)
      if (!(bare in xp_lacks)) print name
    }' | sort -u
} >"$definition"
mkdir -p "$(dirname "$output")"
"$triplet-dlltool" "${kill_at[@]}" --input-def "$definition" --dllname "$dll.dll" --output-delaylib "$output"
