#!/usr/bin/env bash
# Builds the native fuzz targets (fuzz/) and runs each for a bounded time from
# its seed corpus. New inputs go to a temporary copy, never into the repo.
# Fails on the first crash, sanitizer report or broken check.
#   fuzz.sh BUILD_DIR SECONDS_PER_TARGET [TARGET...]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
repo=$(dirname "$here")
build=$(realpath -m "$1")
seconds=$2
shift 2

cmake -S "$repo/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in "$repo"/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The seeds made from the stand-in's real-layout modules, beside the repo's.
"$build/write_seeds" "$work"
for name in "${targets[@]}"; do
  seeds="$repo/fuzz/corpus/$name"
  corpus="$work/$name"
  mkdir -p "$corpus" "$build/artifacts"
  [[ -d "$seeds" ]] && cp -r "$seeds/." "$corpus/"
  echo "fuzz $name: ${seconds}s"
  if ! (cd "$work" && "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$build/artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1); then
    tail -n 60 "$work/$name.log"
    echo "fuzz $name FAILED; the input is kept in $build/artifacts/" >&2
    exit 1
  fi
done
