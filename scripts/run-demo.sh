#!/usr/bin/env bash
# Starts the program under Wine in a demo prefix of the build's own, with a
# stand-in installation of the IDE of realistic size (laid out on first use
# only, so changes made in the demo stay until the prefix is deleted).
#   run-demo.sh BUILD
# Uses the user's display; without DISPLAY it falls back to Xvfb.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
build=$("$here/wine-build.sh" "$build") # the tree this machine's Wine runs
prefix="$build/demo-prefix"

if [[ -n "${DISPLAY:-}" ]]; then
  export VORLANE_USE_DISPLAY=1
else
  echo "DISPLAY is not set: starting under Xvfb instead, nothing will be visible." >&2
fi

export VORLANE_DEMO_BUILD="$build" VORLANE_DEMO_PREFIX="$prefix"
exec "$here/wine-session.sh" "$prefix" bash -c '
  set -euo pipefail
  # Named for the layout it marks: a prefix laid out with the older
  # package names is laid out again with 10.3'"'"'s own.
  marker="$VORLANE_DEMO_PREFIX/standin-laid-out-260"
  if [[ ! -f "$marker" ]]; then
    echo "Laying out the stand-in IDE installation in $VORLANE_DEMO_PREFIX ..."
    wine "$VORLANE_DEMO_BUILD/standin/standin-gen.exe" --tweaks --check-addins </dev/null
    touch "$marker"
  fi
  cd "$VORLANE_DEMO_BUILD"
  wine "$VORLANE_DEMO_BUILD/Vorlane.exe"
'
