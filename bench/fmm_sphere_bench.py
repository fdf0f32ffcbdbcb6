#!/usr/bin/env python3
"""Times the FMM solve (solver_type 1) of `solver` on pulsating spheres.

For every mesh size and ka it writes a sphere project (radius 1 m, normal velocity 1 m/s,
HBIE on, the 6-point rule) with scripts/make_sphere_project.py and the input.fmm values
given, runs `solver` on it for one frequency and reports: the time of the frequency (from
" Computing right-hand-side vector b ..." to the CPU-time record of the solve, i.e. the
whole FMM solve), the whole process, the GMRES iterations, the thread count, the peak
resident memory, and the largest and rms error of the element pressures against the
closed form. With --dense N the conventional solve runs on the meshes of up to N elements
too, and the FMM's difference from it is reported. With --stages the bench_fmm_solve
program (configure with -DORVANTA_BUILD_BENCH=ON into build-bench, or give --stages-exe)
times each stage of the same solve. The figures are those of docs/performance.md, Fast
multipole BEM.

Run it under the machine-wide lock and repeat it, the figures are noisy on a shared
machine:
  flock /tmp/orvanta-bench.lock bench/fmm_sphere_bench.py --levels 4 5 6 --ka 1.8 7.3 --dense 5120 --stages
"""
import argparse
import cmath
import math
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "scripts", "make_sphere_project.py")
SOUND_SPEED, DENSITY = 343.0, 1.21


def make_project(folder, level, ka, solver, threads, fmm):
    freq = ka * SOUND_SPEED / (2.0 * math.pi)
    subprocess.run([sys.executable, GENERATOR, folder, "--level", str(level), "--solver", str(solver),
                    "--threads", str(threads), "--freq", repr(freq), repr(freq), "1"], check=True,
                   stdout=subprocess.DEVNULL)
    path = os.path.join(folder, "input.dat")
    with open(path) as f:
        text = f.read()
    text, count = re.subn(r"^0 3 3 0 One", "1 3 3 0 One", text, count=1, flags=re.M)  # HBIE on
    if count != 1:
        raise RuntimeError(f"no options line in {path}")
    with open(path, "w") as f:
        f.write(text)
    with open(os.path.join(folder, "input.fmm"), "w") as f:
        f.write("FMM benchmark\n")
        f.write(f"{fmm.leaf} {fmm.max_level} {fmm.order} {fmm.tolerance} {fmm.nstk} 300\n")
        f.write(f"100000000 50000000 {fmm.restart} 0 10\n")
    # The frequency as the solver reads it (single precision), for the closed form.
    with open(path) as f:
        freq_line = [line for line in f if "Freq1" in line][0]
    return float(freq_line.split()[0])


def run_solver(exe, folder):
    """Runs the solver; returns the console lines with their times, the wall time and the peak RSS in MB."""
    start = time.monotonic()
    proc = subprocess.Popen(["stdbuf", "-oL", exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    proc.stdin.write(folder + "\n")
    proc.stdin.close()
    lines = [(time.monotonic() - start, line.rstrip("\n")) for line in proc.stdout]
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"solver failed on {folder} (status {proc.returncode})")
    return lines, time.monotonic() - start, usage.ru_maxrss / 1024.0


def element_pressures(folder):
    pressures = []
    with open(os.path.join(folder, "output_result.dat")) as f:
        for line in f:
            if len(line) > 40 and line[10:13] == "  (" and line[:10].strip().isdigit():
                pressures.append(complex(float(line[13:25]), float(line[26:38])))
    return pressures


def errors(pressures, reference):
    worst = max(abs(p - r) / abs(r) for p, r in zip(pressures, reference))
    rms = math.sqrt(sum(abs(p - r) ** 2 for p, r in zip(pressures, reference)) /
                    sum(abs(r) ** 2 for r in reference))
    return worst, rms


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver-exe", default=os.path.join(HERE, "..", "build", "solver"))
    parser.add_argument("--stages-exe", default=os.path.join(HERE, "..", "build-bench", "bench_fmm_solve"))
    parser.add_argument("--levels", type=int, nargs="+", default=[4, 5, 6], help="20 * 4^level elements")
    parser.add_argument("--ka", type=float, nargs="+", default=[1.8, 7.3])
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--leaf", type=int, default=300)
    parser.add_argument("--max-level", type=int, default=10)
    parser.add_argument("--order", type=int, default=16)
    parser.add_argument("--tolerance", default="1.d-4")
    parser.add_argument("--nstk", type=int, default=150000000)
    parser.add_argument("--restart", type=int, default=50)
    parser.add_argument("--dense", type=int, default=0, help="also run the conventional solve up to this N")
    parser.add_argument("--stages", action="store_true", help="time each stage with bench_fmm_solve")
    args = parser.parse_args()

    print(f"input.fmm: {args.leaf} {args.max_level} {args.order} {args.tolerance} {args.nstk} 300 / "
          f"100000000 50000000 {args.restart} 0 10; {args.threads} threads")
    print(f"{'N':>6} {'ka':>5} {'solve (s)':>9} {'process (s)':>11} {'iter':>4} {'thr':>3} {'peak MB':>8} "
          f"{'max err':>9} {'rms err':>9} {'vs dense max':>12} {'vs dense rms':>12}", flush=True)
    for level in args.levels:
        n = 20 * 4 ** level
        for ka in args.ka:
            with tempfile.TemporaryDirectory(prefix="fmm_bench_") as folder:
                freq = make_project(folder, level, ka, 1, args.threads, args)
                lines, wall, peak = run_solver(os.path.abspath(args.solver_exe), folder)
                marks = {}
                for t, line in lines:
                    if "Computing right-hand-side vector b" in line and "start" not in marks:
                        marks["start"] = t
                    elif "CPU time used for solution" in line and "end" not in marks:
                        marks["end"] = t
                    elif "Number of CPU threads to be used" in line:
                        marks["threads"] = int(line.split("=")[-1])
                iterations = sum(1 for _, line in lines if "Iteration" in line)
                if any("did not converge with FMM" in line for _, line in lines):
                    iterations = f"{iterations}!"
                k = 2.0 * math.pi * freq / SOUND_SPEED
                exact = DENSITY * SOUND_SPEED * 1j * k / (1.0 - 1j * k)
                pressures = element_pressures(folder)
                worst, rms = errors(pressures, [exact] * len(pressures))
                vs_dense = ("", "")
                if n <= args.dense:
                    make_project(folder, level, ka, 3, args.threads, args)
                    run_solver(os.path.abspath(args.solver_exe), folder)
                    d_worst, d_rms = errors(pressures, element_pressures(folder))
                    vs_dense = (f"{d_worst:.2e}", f"{d_rms:.2e}")
                print(f"{n:>6} {ka:>5.1f} {marks['end'] - marks['start']:>9.2f} {wall:>11.2f} {iterations:>4} "
                      f"{marks['threads']:>3} {peak:>8.0f} {worst:>9.2e} {rms:>9.2e} {vs_dense[0]:>12} "
                      f"{vs_dense[1]:>12}", flush=True)
            if args.stages:
                env = dict(os.environ, OMP_NUM_THREADS=str(args.threads))
                out = subprocess.run([args.stages_exe, str(level), str(ka), "1", str(args.leaf), str(args.max_level),
                                      str(args.order), args.tolerance.replace("d", "e"), str(args.nstk),
                                      str(args.restart)],
                                     capture_output=True, text=True, env=env).stdout
                for line in out.splitlines():
                    if line.startswith("  ") and not line.startswith("   Iteration") and "CPU time" not in line \
                            and "Comput" not in line and "Apply" not in line and "converged" not in line:
                        print("        " + line.strip(), flush=True)


if __name__ == "__main__":
    main()
