#!/usr/bin/env bash
# Runs every test of a build under Wine and Xvfb in the build's own prefix.
# Where only 64-bit Wine works, the suites run from the 64-bit build tree and
# the 32-bit tree's own checks (the shipped exe's imports and shape) run first.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
runnable=$("$here/wine-build.sh" "$build")
if [[ "$runnable" != "$build" ]]; then
  ctest --test-dir "$build" --output-on-failure --no-tests=error
fi
exec "$here/wine-session.sh" "$runnable/wineprefix" \
  ctest --test-dir "$runnable" --output-on-failure --no-tests=error "${@:2}"
