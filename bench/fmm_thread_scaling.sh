#!/usr/bin/env bash
# Thread scaling of the FMM solve (docs/performance.md, Fast multipole BEM):
# build-bench/bench_fmm_solve (configure with -DORVANTA_BUILD_BENCH=ON) on the pulsating
# sphere of 20,480 elements at ka 1.8, HBIE on, leaves of 40, for 1, 2, 4 and 8 threads,
# each run `repeat` times. Run it under the machine-wide lock:
#   flock /tmp/orvanta-bench.lock bench/fmm_thread_scaling.sh [level] [repeat]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
level=${1:-5}
repeat=${2:-2}
for threads in 1 2 4 8; do
  for ((r = 0; r < repeat; ++r)); do
    echo "threads $threads"
    OMP_WAIT_POLICY=PASSIVE OMP_NUM_THREADS=$threads "$root/build-bench/bench_fmm_solve" "$level" 1.8 1 40 10 10 1e-4 50000000 50 |
      grep -E "^  tree"
  done
done
