#!/usr/bin/env bash
# Reproduces the figures of docs/performance.md, ACA solve: pulsating spheres of 5,120,
# 20,480 and 81,920 elements at ka 1.8 and 7.3 on 8 threads, each run under the
# machine-wide benchmark lock. Every stage is timed inside the process by bench_aca_sphere
# (configure with -DORVANTA_BUILD_BENCH=ON; default build-bench/bench_aca_sphere); the
# dense solve of the same model runs where it fits.
#   bench/aca_sphere_bench.sh [BENCH_EXE] [REPEATS]
# Quote the median of the repeats: figures taken while others use the cores are noisy.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build-bench/bench_aca_sphere}
repeats=${2:-3}
run() {
  flock /tmp/orvanta-bench.lock env OMP_NUM_THREADS=8 OMP_WAIT_POLICY=PASSIVE "$exe" "$@" | grep '^bench:'
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
}
for level in 4 5 6; do
  for ka in 1.8 7.3; do
    for ((r = 1; r <= repeats; ++r)); do
      echo "== level $level ka $ka run $r"
      run "$level" "$ka"
    done
  done
done
# The conventional solve of the same models (about 0.4 GB and 7 GB of matrix), once each,
# and the ranks and accuracy at kd 49 (5,120 elements, ka 23.5).
for level in 4 5; do
  for ka in 1.8 7.3; do
    echo "== level $level ka $ka with the dense solve"
    run "$level" "$ka" --dense
  done
done
echo "== level 4 ka 23.5 with the dense solve"
run 4 23.5 --dense
