#!/usr/bin/env bash
# Runs every test of a build under Wine and Xvfb in the build's own prefix.
# Where only 64-bit Wine works, the suites run from the 64-bit build tree and
# the import check still looks at the 32-bit product.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
runnable=$("$here/wine-build.sh" "$build")
if [[ "$runnable" != "$build" ]]; then
  ctest --test-dir "$build" --output-on-failure --no-tests=error -R '^xp_imports$'
  set -- "$1" -E '^xp_imports$' "${@:2}"
fi
exec "$here/wine-session.sh" "$runnable/wineprefix" \
  ctest --test-dir "$runnable" --output-on-failure --no-tests=error "${@:2}"
