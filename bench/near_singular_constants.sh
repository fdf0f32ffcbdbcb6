#!/usr/bin/env bash
# Errors and fill times of the pulsating-sphere benchmark for other values of the two
# constants of the near-singular integration (near_distance_ratio, near_max_depth in
# solver/bem/element_integrals.h), against which the values in force are weighed.
#
# For each "ratio depth" pair it copies the committed tree to a scratch folder, sets the
# two constants there, builds `solver` and runs bench/cbem_sphere_bench.py on it (HBIE on,
# 100 Hz). Depth 0 is the rule on the whole element, as without the near-singular
# integration.
#
# With --near-targets it builds and runs bench_near_targets instead (one triangle, targets
# a tenth to a ten-thousandth of its size above it; the rule id as set_triangle_rule takes
# it, 8 for the 6-point rule), by default for the depth limits 5 and 20.
#
# Usage: bench/near_singular_constants.sh [levels] [threads] [rule selector] [pairs...]
#        bench/near_singular_constants.sh --near-targets [rule id] [pairs...]
#   bench/near_singular_constants.sh "3 4" 8 3 "2 0" "1 1" "1 5" "2 1" "2 5" "3 5"
#   bench/near_singular_constants.sh --near-targets 8 "2 5" "2 20"
# On a shared machine set BENCH_LOCK=/tmp/orvanta-bench.lock: the runs (not the builds)
# then take that lock.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
near_targets=false
if [ "${1:-}" = --near-targets ]; then
  near_targets=true
  shift
  rule=${1:-8}
  shift $(( $# < 1 ? $# : 1 ))
  pairs=("$@")
  if [ ${#pairs[@]} -eq 0 ]; then pairs=("2 5" "2 20"); fi
else
  levels=${1:-"3 4"}
  threads=${2:-8}
  rule=${3:-3}
  shift $(( $# < 3 ? $# : 3 ))
  pairs=("$@")
  if [ ${#pairs[@]} -eq 0 ]; then pairs=("2 0" "1 1" "1 5" "2 1" "2 5" "3 5"); fi
fi

scratch=$(mktemp -d /tmp/near_singular_constants.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
git -C "$root" archive HEAD | tar -x -C "$scratch"
header="$scratch/solver/bem/element_integrals.h"

for pair in "${pairs[@]}"; do
  read -r ratio depth <<<"$pair"
  sed -i -E "s/(near_distance_ratio = )[0-9.]+;/\1${ratio};/; s/(near_max_depth = )[0-9]+;/\1${depth};/" "$header"
  grep -q "near_distance_ratio = ${ratio};" "$header" && grep -q "near_max_depth = ${depth};" "$header" \
    || { echo "could not set the constants in $header" >&2; exit 1; }
  lock=()
  if [ -n "${BENCH_LOCK:-}" ]; then lock=(flock "$BENCH_LOCK"); fi
  if $near_targets; then
    cmake -S "$scratch" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF \
      -DORVANTA_BUILD_BENCH=ON >/dev/null
    cmake --build "$scratch/build" --target bench_near_targets >/dev/null
    "${lock[@]}" "$scratch/build/bench_near_targets" "$rule"
    continue
  fi
  cmake -S "$scratch" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$scratch/build" --target solver >/dev/null
  echo "near_distance_ratio = $ratio, near_max_depth = $depth, rule selector $rule"
  # shellcheck disable=SC2086
  "${lock[@]}" python3 "$root/bench/cbem_sphere_bench.py" --solver-exe "$scratch/build/solver" --levels $levels \
    --threads "$threads" --hbie --rule "$rule"
done
