#!/usr/bin/env python3
"""Times the dense solve of `solver` with and without a competing load, for the ways
waiting OpenMP threads can behave.

One pulsating sphere (default 5,120 elements, 100 Hz, HBIE on, the 6-point rule) is solved
with the conventional BEM by:

- yield:  the solver as users run it (no OMP_WAIT_POLICY: the program sets PASSIVE for
          itself, so waiting threads sleep at once);
- spin:   the OpenMP run time's own default (a waiting thread spins for a while before it
          sleeps), what the solver did before it set the policy. The run time falls back
          to that default when the variable holds a value it does not know, and the
          solver leaves any value the user set alone, so OMP_WAIT_POLICY=libgomp-default
          gives it (the run time warns about the value on standard error);
- active: OMP_WAIT_POLICY=ACTIVE (waiting threads spin until there is work);
- one thread: the same run on one thread.

Each runs on a quiet machine (as quiet as it is) and beside --load busy processes that this
script starts and ends itself. Times are medians of --repeat runs, from the progress lines
(see cbem_sphere_bench.py). Keep the loaded runs short on a shared machine, and take the
machine-wide lock so that no other timing runs beside the load:

    flock /tmp/orvanta-bench.lock bench/wait_policy_bench.py --solver-exe build/solver
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cbem_sphere_bench as sphere  # noqa: E402

MODES = [
    ("yield (default)", {}, None),
    ("spin (run-time default)", {"OMP_WAIT_POLICY": "libgomp-default"}, None),
    ("active", {"OMP_WAIT_POLICY": "ACTIVE"}, None),
    ("one thread", {}, 1),
]


def start_load(count):
    busy = "while True:\n    pass\n"
    return [subprocess.Popen([sys.executable, "-c", busy]) for _ in range(count)]


def stop_load(processes):
    for p in processes:
        p.terminate()
    for p in processes:
        p.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver-exe", default=os.path.join(HERE, "..", "build", "solver"))
    parser.add_argument("--level", type=int, default=4, help="20 * 4^level elements")
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--load", type=int, default=8, help="busy processes of the loaded runs")
    parser.add_argument("--repeat", type=int, default=2)
    args = parser.parse_args()
    exe = os.path.abspath(args.solver_exe)

    print(f"load average before: {os.getloadavg()[0]:.1f}")
    print(f"{'mode':<24} {'load':>5} {'fill (s)':>9} {'LU (s)':>8} {'run (s)':>8}")
    with tempfile.TemporaryDirectory(prefix="wait_policy_bench_") as root:
        folders = {}
        for threads in {args.threads, 1}:
            folders[threads] = os.path.join(root, f"t{threads}")
            sphere.make_project(folders[threads], args.level, threads, True, 3, 100.0)
        for loaded in (False, True):
            for name, environment, threads in MODES:
                folder = folders[threads or args.threads]
                load = start_load(args.load) if loaded else []
                try:
                    runs = [sphere.run_solver(exe, folder, environment)[0] for _ in range(args.repeat)]
                finally:
                    stop_load(load)
                fill = statistics.median(m["solve"] - m["fill"] for m in runs)
                lu = statistics.median(m["done"] - m["solve"] for m in runs)
                run = statistics.median(m["end"] for m in runs)
                print(f"{name:<24} {args.load if loaded else 0:>5} {fill:>9.2f} {lu:>8.2f} {run:>8.2f}", flush=True)
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
