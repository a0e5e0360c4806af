#!/usr/bin/env bash
# Renders the main window on a stand-in installation of realistic size under
# Xvfb to a PNG: OUT holds the window alone, BUILD/screenshot-desktop.png the
# whole virtual desktop.
#   screenshot.sh BUILD [OUT.png]     (default BUILD/screenshot.png)
# Uses a Wine prefix of its own (BUILD/shot-prefix), laid out on first use.
set -euo pipefail
build=$(realpath "$1")
mkdir -p "$(dirname "${2:-$build/screenshot.png}")"
out=$(realpath -m "${2:-$build/screenshot.png}")
here=$(dirname "$(realpath "$0")")
build=$("$here/wine-build.sh" "$build") # the tree this machine's Wine runs
unset VORLANE_USE_DISPLAY

export VORLANE_SHOT_BUILD="$build" VORLANE_SHOT_PREFIX="$build/shot-prefix" VORLANE_SHOT_OUT="$out"
exec "$here/wine-session.sh" "$build/shot-prefix" bash -c '
  set -euo pipefail
  marker="$VORLANE_SHOT_PREFIX/standin-laid-out"
  if [[ ! -f "$marker" ]]; then
    wine "$VORLANE_SHOT_BUILD/standin/standin-gen.exe" </dev/null >/dev/null
    touch "$marker"
  fi
  cd "$VORLANE_SHOT_BUILD"
  wine "$VORLANE_SHOT_BUILD/Vorlane.exe" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 150); do
    xwininfo -root -tree 2>/dev/null | grep -q "\"D10.3 Vorlane\"" && break
    sleep 0.2
  done
  sleep 1.5 # the first paint of the list
  desktop="$VORLANE_SHOT_BUILD/screenshot-desktop.png"
  import -window root "$desktop"
  geometry=$(xwininfo -name "D10.3 Vorlane" 2>/dev/null | awk "
    /Absolute upper-left X/ {x=\$NF} /Absolute upper-left Y/ {y=\$NF}
    /Width:/ {w=\$NF} /Height:/ {h=\$NF} END {if (w) print w \"x\" h \"+\" x \"+\" y}")
  if [[ -n "$geometry" ]]; then
    convert "$desktop" -crop "$geometry" +repage "$VORLANE_SHOT_OUT"
  else
    cp "$desktop" "$VORLANE_SHOT_OUT"
  fi
  # A polite close (WM_CLOSE), so the program stores its settings and cache.
  wine taskkill /im Vorlane.exe >/dev/null 2>&1 || true
  wait || true
  echo "$VORLANE_SHOT_OUT"
'
