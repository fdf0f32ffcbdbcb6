#!/usr/bin/env bash
# Configures and builds a Release tree in build/ (or the folder given as $1); further
# arguments name the targets to build (default: everything, tests included). It runs
# CMAKE_BUILD_PARALLEL_LEVEL build jobs when that is set, one per core otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
