#!/usr/bin/env bash
# Time of a first build from a fresh clone: the three programs alone (what demo.sh builds),
# then the rest of a full build (the test programs). Prints wall-clock and CPU seconds
# (user + system of the compilers) and the number of build steps of each part.
# Run on a quiet machine for figures worth quoting: a shared one stretches every step.
#   bench/first_build_times.sh [repository]   (default: the checkout holding this script)
set -euo pipefail
repo=${1:-$(cd "$(dirname "$0")/.." && pwd)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q "$repo" "$scratch/clone"
cd "$scratch/clone"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

measure() {  # label, then the build command
  local label=$1
  shift
  local TIMEFORMAT='%R %U %S'
  { time "$@" >"$scratch/$label.log" 2>&1; } 2>"$scratch/$label.time"
  local steps
  steps=$(grep -c '^\[[0-9]*/[0-9]*\] Building' "$scratch/$label.log" || true)
  read -r wall user system <"$scratch/$label.time"
  awk -v l="$label" -v w="$wall" -v u="$user" -v s="$system" -v n="$steps" \
    'BEGIN { printf "%-9s wall %7.1f s  cpu %7.1f s  compile steps %d\n", l, w, u + s, n }'
}

measure programs cmake --build build -j "$(nproc)" --target solver ansys_translator nastran_translator
measure rest cmake --build build -j "$(nproc)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
