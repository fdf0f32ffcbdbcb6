#!/usr/bin/env python3
"""Direct and FMM field-point evaluation on pulsating spheres, timed stage by stage.

Runs bench_field_points (configure with -DORVANTA_BUILD_BENCH=ON) for spheres of 5,120
and 20,480 elements (icosphere levels 4 and 5) with 10,000 and 100,000 field points on
concentric shells around them, every run under the machine-wide benchmark lock. The direct
evaluation runs once per case and keeps its result in --cache, which the FMM runs compare
against; the FMM runs are repeated and their medians reported. Wall-clock and process CPU
seconds are both given: on a shared machine the CPU figures are the steadier ones.

Example:
  bench/field_fmm_bench.py --bench-exe build-bench/bench_field_points --threads 8 --repeat 3
"""
import argparse
import os
import re
import statistics
import subprocess

CASES = {  # name: (icosphere level, shells, latitudes, longitudes)
    "5120x10k": (4, 4, 50, 50),
    "5120x100k": (4, 10, 100, 100),
    "20480x10k": (5, 4, 50, 50),
    "20480x100k": (5, 10, 100, 100),
}

FIGURES = {
    "direct": r"direct evaluation\s+([\d.]+) s",
    "direct_cpu": r"direct CPU time\s+([\d.]+) s",
    "fmm_cpu": r"FMM CPU time\s+([\d.]+) s",
    "tree": r"tree and plan\s+([\d.]+) s",
    "upward": r"upward pass\s+([\d.]+) s",
    "downward": r"downward pass\s+([\d.]+) s",
    "fmm": r"FMM evaluation\s+([\d.]+) s",
    "diff_p": r"difference p\s+([\d.e+-]+)",
    "diff_v": r"difference v\s+([\d.e+-]+)",
    "closed_form": r"error vs closed form\s+([\d.e+-]+)",
    "memory": r"peak memory\s+([\d.]+) MB",
}


def run(command, threads):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="PASSIVE")
    locked = ["flock", "/tmp/orvanta-bench.lock"] + command
    out = subprocess.run(locked, env=env, check=True, capture_output=True, text=True).stdout
    return {k: float(m.group(1)) for k, p in FIGURES.items() if (m := re.search(p, out))}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench-exe", required=True)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--order", type=int, default=16, help="field_expansion_order")
    parser.add_argument("--leaf", type=int, default=60, help="max_leaf_elements")
    parser.add_argument("--max-level", type=int, default=10)
    parser.add_argument("--cases", nargs="+", default=list(CASES))
    parser.add_argument("--cache", default="bench-cache", help="folder for the direct results")
    args = parser.parse_args()
    os.makedirs(args.cache, exist_ok=True)

    print(f"threads {args.threads}, order {args.order}, leaf {args.leaf}, max_level {args.max_level}")
    print("case        direct_s  fmm_s  speedup  direct_cpu_s  fmm_cpu_s  cpu_ratio  tree_s  upward_s  downward_s  "
          "diff_p   diff_v   closed_form  mem_direct_MB  mem_fmm_MB")
    for name in args.cases:
        level, shells, nlat, nlon = CASES[name]
        geometry = [str(level), str(shells), str(nlat), str(nlon)]
        cached = os.path.join(args.cache, f"direct_{name}_{args.threads}.bin")
        times = os.path.join(args.cache, f"direct_{name}_{args.threads}.txt")
        if not os.path.exists(cached):
            direct = run([args.bench_exe, "direct"] + geometry + [cached], args.threads)
            with open(times, "w") as f:
                f.write(f"{direct['direct']} {direct['direct_cpu']} {direct['memory']}\n")
        direct_s, direct_cpu, direct_mem = (float(x) for x in open(times).read().split())
        fmm_runs = [run([args.bench_exe, "fmm"] + geometry +
                        [str(args.order), str(args.leaf), str(args.max_level), cached], args.threads)
                    for _ in range(args.repeat)]
        med = {k: statistics.median(r[k] for r in fmm_runs) for k in fmm_runs[0]}
        print(f"{name:11s} {direct_s:8.2f} {med['fmm']:6.2f} {direct_s / med['fmm']:8.1f} {direct_cpu:13.1f} "
              f"{med['fmm_cpu']:10.2f} {direct_cpu / med['fmm_cpu']:10.1f} {med['tree']:7.3f} "
              f"{med['upward']:9.2f} {med['downward']:11.2f}  {med['diff_p']:.1e}  {med['diff_v']:.1e}  "
              f"{med['closed_form']:.1e}      {direct_mem:10.0f}  {med['memory']:10.0f}")


if __name__ == "__main__":
    main()
