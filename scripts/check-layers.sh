#!/usr/bin/env bash
# Fails on an include that goes against the direction of the program's
# layers, naming the file and line. A folder may include its own headers and
# those of the folders its row allows; nothing below calls up except through
# a hooks struct that the layer above fills.
#   check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$(realpath "$0")")/..}"

# folder: the folders it may include from
declare -A allowed=(
  [common]=""
  [toolkit]="common"
  [startup]="common"
  [settings]="common startup"
  [plugins]="common startup settings toolkit"
  [tools]="common startup settings plugins toolkit"
  [extras]="common startup settings plugins toolkit"
  [shell]="common startup settings plugins toolkit"
  [backups]="common startup settings plugins toolkit"
  # The add-in check: the modules' bytes read against the model's entries.
  [checks]="common startup settings plugins toolkit"
  [ui]="common startup settings plugins toolkit tools extras shell backups checks"
  [cli]="common startup settings plugins toolkit backups checks"
  # The entry point starts everything: it sits above every layer.
  [app]="common startup settings plugins toolkit tools extras shell backups checks ui cli"
)

failures=0
for folder in "${!allowed[@]}"; do
  [[ -d "$folder" ]] || continue
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [[ -f "$file" ]] || continue
    while IFS=: read -r line target; do
      [[ "$target" == "$folder" ]] && continue
      [[ -n "${allowed[$target]+set}" ]] || continue # not one of ours
      if ! grep -qw -- "$target" <<<"${allowed[$folder]}"; then
        echo "$file:$line: $folder/ may not include from $target/"
        failures=$((failures + 1))
      fi
    done < <(awk '/^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+\// {
                    match($0, /"[a-z]+\//); print FNR ":" substr($0, RSTART + 1, RLENGTH - 2) }' "$file")
  done
done

# Every registry access goes through the registry layer: no other product
# file may call the registry API itself.
registry_layer="startup/unitRegistry.cpp"
# The Win32 names, with or without their W (the header's macros call the same).
registry_api='\b((RegOpenKeyEx|RegCreateKeyEx|RegQueryValueEx|RegSetValueEx|RegEnumValue|RegEnumKeyEx|RegDeleteValue|RegDeleteKey|RegQueryInfoKey|SHDeleteKey|SHCopyKey)W?|RegCloseKey|RegNotifyChangeKeyValue)[[:space:]]*\('
registry_calls=0
for folder in "${!allowed[@]}"; do
  [[ -d "$folder" ]] || continue
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [[ -f "$file" && "$file" != "$registry_layer" ]] || continue
    while IFS=: read -r line text; do
      echo "$file:$line: calls the registry API outside the registry layer: ${text#"${text%%[![:space:]]*}"}"
      registry_calls=$((registry_calls + 1))
    done < <(grep -nE -- "$registry_api" "$file" || true)
  done
done

if ((failures > 0 || registry_calls > 0)); then
  ((failures > 0)) && echo "$failures include(s) against the layers"
  ((registry_calls > 0)) && echo "$registry_calls registry call(s) outside $registry_layer"
  exit 1
fi
echo "layers: every include follows the direction of the layers"
echo "layers: only $registry_layer calls the registry API"
