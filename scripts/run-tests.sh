#!/usr/bin/env bash
# Runs every test of a build under Wine and Xvfb in the build's own prefix.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
exec "$here/wine-session.sh" "$build/wineprefix" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error "${@:2}"
