#!/usr/bin/env python3
"""Times the conventional BEM (solver_type 3) of `solver` on pulsating spheres.

For every mesh size it writes a sphere project with scripts/make_sphere_project.py, runs
`solver` on it for one frequency (ka = 1) and reports, from the moments the progress lines
appear on the console: the right-hand side, the matrix fill (" Apply conventional BEM ..."
to " Solving Ax = b ..."), the LU solve (to " Solution is done!"), the thread count, and
the peak resident memory of the run.

Example: bench/cbem_sphere_bench.py --solver-exe build/solver --levels 3 4 --threads 8
"""
import argparse
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "scripts", "make_sphere_project.py")


def make_project(folder, level, threads, hbie, rule_selector):
    freq = 343.0 / (2.0 * 3.141592653589793)  # ka = 1 for a = 1 m, c = 343 m/s
    subprocess.run([sys.executable, GENERATOR, folder, "--level", str(level), "--solver", "3",
                    "--threads", str(threads), "--freq", str(freq), str(freq), "1"], check=True,
                   stdout=subprocess.DEVNULL)
    path = os.path.join(folder, "input.dat")
    with open(path) as f:
        text = f.read()
    text, count = re.subn(r"^0 3 3 0 One", f"{1 if hbie else 0} {rule_selector} 3 0 One", text, count=1, flags=re.M)
    if count != 1:
        raise RuntimeError(f"no options line to set HBIE and the rule in {path}")
    with open(path, "w") as f:
        f.write(text)


def run_solver(exe, folder):
    marks = {}
    start = time.monotonic()
    # The console is block-buffered into a pipe; stdbuf makes it line-buffered so that the
    # moments the lines arrive are the moments they are written.
    proc = subprocess.Popen(["stdbuf", "-oL", exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    proc.stdin.write(folder + "\n")
    proc.stdin.close()
    threads = None
    for line in proc.stdout:
        now = time.monotonic() - start
        if "Computing right-hand-side vector b" in line:
            marks["rhs"] = now
        elif "computing coefficient matrix A" in line:
            marks["fill"] = now
        elif "Solving Ax = b with direct solver" in line:
            marks["solve"] = now
        elif "Solution is done!" in line:
            marks["done"] = now
        elif "Number of CPU threads to be used" in line:
            threads = int(line.split("=")[-1])
    proc.wait()
    if proc.returncode != 0 or len(marks) != 4:
        raise RuntimeError(f"solver failed on {folder} (status {proc.returncode})")
    return marks, threads


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver-exe", default=os.path.join(HERE, "..", "build", "solver"))
    parser.add_argument("--levels", type=int, nargs="+", default=[3, 4], help="20 * 4^level elements")
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--hbie", action="store_true", help="Burton-Miller form (HBIE = 1)")
    parser.add_argument("--rule", type=int, default=3, help="nruleb selector 1..6 (3: 6 points)")
    args = parser.parse_args()

    print(f"{'N':>7} {'threads':>7} {'rhs (s)':>9} {'fill (s)':>9} {'solve (s)':>9} {'peak RSS (MB)':>14}")
    for level in args.levels:
        with tempfile.TemporaryDirectory(prefix="cbem_bench_") as folder:
            make_project(folder, level, args.threads, args.hbie, args.rule)
            before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            marks, threads = run_solver(os.path.abspath(args.solver_exe), folder)
            # ru_maxrss of the children is the largest child so far; the runs grow with N.
            peak = max(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, before) / 1024.0
        n = 20 * 4 ** level
        print(f"{n:>7} {threads:>7} {marks['fill'] - marks['rhs']:>9.2f} {marks['solve'] - marks['fill']:>9.2f} "
              f"{marks['done'] - marks['solve']:>9.2f} {peak:>14.0f}", flush=True)


if __name__ == "__main__":
    main()
