#!/usr/bin/env bash
# Renders the README's pictures under Xvfb, each window alone to a PNG of
# DIR: the main window with its status bar (main-window.png), Review Changes
# (review-changes.png) and Check Add-ins (check-addins.png), on a stand-in
# installation of realistic size with two add-ins switched off; the last
# whole virtual desktop goes to BUILD/screenshot-desktop.png.
#   screenshot.sh BUILD [DIR]     (default BUILD/screenshots)
# Uses a Wine prefix of its own (BUILD/shot-prefix), laid out on first use,
# and docs/screenshotDriver.cpp, which shows the real windows.
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "${2:-$build/screenshots}")
mkdir -p "$out"
here=$(dirname "$(realpath "$0")")
build=$("$here/wine-build.sh" "$build") # the tree this machine's Wine runs
cmake --build "$build" --target screenshot_driver >/dev/null
unset VORLANE_USE_DISPLAY

export VORLANE_SHOT_BUILD="$build" VORLANE_SHOT_PREFIX="$build/shot-prefix" VORLANE_SHOT_OUT="$out"
exec "$here/wine-session.sh" "$build/shot-prefix" bash -c '
  set -euo pipefail
  # Named for the layout it marks: the add-in check needs its modules.
  marker="$VORLANE_SHOT_PREFIX/standin-laid-out-checks"
  if [[ ! -f "$marker" ]]; then
    wine "$VORLANE_SHOT_BUILD/standin/standin-gen.exe" --check-addins </dev/null >/dev/null
    touch "$marker"
  fi
  cd "$VORLANE_SHOT_BUILD"
  desktop="$VORLANE_SHOT_BUILD/screenshot-desktop.png"
  # shot WHAT WINDOW-NAME FILE
  shot() {
    wine "$VORLANE_SHOT_BUILD/screenshot_driver.exe" "$1" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 150); do
      xwininfo -root -tree 2>/dev/null | grep -q "\"$2\"" && break
      sleep 0.2
    done
    sleep 2 # the first paint, and the check run
    import -window root "$desktop"
    geometry=$(xwininfo -name "$2" 2>/dev/null | awk "
      /Absolute upper-left X/ {x=\$NF} /Absolute upper-left Y/ {y=\$NF}
      /Width:/ {w=\$NF} /Height:/ {h=\$NF} END {if (w) print w \"x\" h \"+\" x \"+\" y}")
    if [[ -n "$geometry" ]]; then
      convert "$desktop" -crop "$geometry" +repage "$VORLANE_SHOT_OUT/$3"
    else
      cp "$desktop" "$VORLANE_SHOT_OUT/$3"
    fi
    # It has pending changes by design: ended, not asked.
    wine taskkill /f /im screenshot_driver.exe >/dev/null 2>&1 || true
    wait || true
    echo "$VORLANE_SHOT_OUT/$3"
  }
  shot main "D10.3 Vorlane" main-window.png
  shot review "Review Changes" review-changes.png
  shot check "Check Add-ins" check-addins.png
'
