#!/usr/bin/env bash
# Prints the build tree whose programs this machine's Wine can run: BUILD
# itself (32-bit), or, where only 64-bit Wine works, BUILD/x64, a 64-bit build
# of the same sources that this script configures and brings up to date.
#   wine-build.sh BUILD
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
if [[ $("$here/wine-arch.sh") == i686 ]]; then
  echo "$build"; exit 0
fi
echo "This machine cannot run 32-bit code: the suites run as a 64-bit build in $build/x64." >&2
cmake -S "$here/.." -B "$build/x64" -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-x86_64.cmake" >/dev/null
cmake --build "$build/x64" -j"$(nproc)" >&2
echo "$build/x64"
