#!/usr/bin/env python3
"""Times the conventional BEM (solver_type 3) of `solver` on pulsating spheres and reports
its error against the closed form.

For every mesh size it writes a sphere project with scripts/make_sphere_project.py (radius
1 m, normal velocity 1 m/s, air at 343 m/s and 1.21 kg/m^3, field points on two rings at
2a and 2.02a in the plane z = 0), runs `solver` on it for one frequency and reports:

- from the moments the progress lines appear on the console: the right-hand side (the
  incident terms; since the fill forms the known values, this is nearly nothing for a
  radiation problem), the matrix fill (" Apply conventional BEM ..." to " Solving Ax =
  b ..."), the LU solve (to " Solution is done!"), the field points (to " Field
  evaluation is done"), and the whole run (process start to end);
- the surface error: the relative L2 error of the element pressures of output_result.dat
  against p(a) = rho c v ika/(1 - ika);
- the field error: the same over the field points, against
  p(r) = rho c v (ik a^2/(1 - ika)) exp(ik(r - a))/r;
- the peak resident memory of the run.

With --repeat R each size runs R times and the median of every time is shown.

Example (the figures of docs/performance.md, Conventional BEM: 100 Hz, ka = 1.83, HBIE on,
the 6-point rule):
    bench/cbem_sphere_bench.py --solver-exe build/solver --levels 3 4 5 --threads 8 --hbie
Under load, run timings under the machine-wide lock:
    flock /tmp/orvanta-bench.lock bench/cbem_sphere_bench.py ...
"""
import argparse
import cmath
import math
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "scripts", "make_sphere_project.py")
SOUND_SPEED = 343.0
DENSITY = 1.21
FIELD_RADII = (2.0, 2.02)


def make_project(folder, level, threads, hbie, rule_selector, freq):
    subprocess.run([sys.executable, GENERATOR, folder, "--level", str(level), "--solver", "3",
                    "--threads", str(threads), "--freq", str(freq), str(freq), "1",
                    "--field-rings", "2", "--field-sectors", "24",
                    "--field-inner", str(FIELD_RADII[0]), "--field-outer", str(FIELD_RADII[1])],
                   check=True, stdout=subprocess.DEVNULL)
    path = os.path.join(folder, "input.dat")
    with open(path) as f:
        text = f.read()
    text, count = re.subn(r"^0 3 3 0 One", f"{1 if hbie else 0} {rule_selector} {rule_selector} 0 One", text,
                          count=1, flags=re.M)
    if count != 1:
        raise RuntimeError(f"no options line to set HBIE and the rules in {path}")
    with open(path, "w") as f:
        f.write(text)


def run_solver(exe, folder, environment):
    marks = {}
    start = time.monotonic()
    # The console is block-buffered into a pipe; stdbuf makes it line-buffered so that the
    # moments the lines arrive are the moments they are written.
    env = dict(os.environ, **environment)
    errors = tempfile.TemporaryFile(mode="w+")
    proc = subprocess.Popen(["stdbuf", "-oL", exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors,
                            text=True, bufsize=1, env=env)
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
        elif "Field evaluation is done" in line:
            marks["field"] = now
        elif "Number of CPU threads to be used" in line:
            threads = int(line.split("=")[-1])
    proc.wait()
    marks["end"] = time.monotonic() - start
    if proc.returncode != 0 or len(marks) != 6:
        errors.seek(0)
        raise RuntimeError(f"solver failed on {folder} (status {proc.returncode}): {errors.read()}")
    return marks, threads


def table_pressures(result_text, heading):
    """Pressures of the rows of the table that follows `heading` in output_result.dat."""
    pressures = []
    inside = False
    for line in result_text.splitlines():
        if heading in line:
            inside = True
            continue
        if not inside:
            continue
        match = re.match(r"\s+\d+\s+\(\s*(\S+),\s*(\S+)\)", line)
        if match:
            pressures.append(complex(float(match.group(1)), float(match.group(2))))
        elif pressures:
            break
    return pressures


def pulsating_sphere_pressure(k, r, a=1.0, v=1.0):
    ik = 1j * k
    return DENSITY * SOUND_SPEED * v * (ik * a * a / (1.0 - ik * a)) * cmath.exp(ik * (r - a)) / r


def relative_l2(values, exact):
    num = sum(abs(v - e) ** 2 for v, e in zip(values, exact))
    den = sum(abs(e) ** 2 for e in exact)
    return math.sqrt(num / den)


def errors(folder, freq, sectors=24):
    with open(os.path.join(folder, "output_result.dat")) as f:
        text = f.read()
    k = 2.0 * math.pi * freq / SOUND_SPEED
    surface = table_pressures(text, "Solution on the Boundary")
    field = table_pressures(text, "Solution at the Field Points")
    surface_error = relative_l2(surface, [pulsating_sphere_pressure(k, 1.0)] * len(surface))
    radii = [r for r in FIELD_RADII for _ in range(sectors)]
    field_error = relative_l2(field, [pulsating_sphere_pressure(k, r) for r in radii])
    return surface_error, field_error


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver-exe", default=os.path.join(HERE, "..", "build", "solver"))
    parser.add_argument("--levels", type=int, nargs="+", default=[3, 4], help="20 * 4^level elements")
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--hbie", action="store_true", help="Burton-Miller form (HBIE = 1)")
    parser.add_argument("--rule", type=int, default=3, help="nruleb and nrulef selector 1..6 (3: 6 points)")
    parser.add_argument("--freq", type=float, default=100.0, help="frequency in Hz (100 Hz: ka = 1.83)")
    parser.add_argument("--repeat", type=int, default=1, help="runs per size; times are medians")
    parser.add_argument("--env", nargs="*", default=[], metavar="NAME=VALUE",
                        help="extra environment of the solver runs, e.g. OMP_WAIT_POLICY=ACTIVE")
    args = parser.parse_args()
    environment = dict(item.split("=", 1) for item in args.env)

    print(f"{'N':>7} {'threads':>7} {'rhs (s)':>8} {'fill (s)':>9} {'LU (s)':>8} {'field (s)':>9} "
          f"{'run (s)':>8} {'surface err':>11} {'field err':>10} {'peak RSS (MB)':>13}")
    for level in args.levels:
        runs = []
        with tempfile.TemporaryDirectory(prefix="cbem_bench_") as folder:
            make_project(folder, level, args.threads, args.hbie, args.rule, args.freq)
            for _ in range(args.repeat):
                before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
                marks, threads = run_solver(os.path.abspath(args.solver_exe), folder, environment)
                # ru_maxrss of the children is the largest child so far; the runs grow with N.
                peak = max(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, before) / 1024.0
                runs.append((marks, peak))
            surface_error, field_error = errors(folder, args.freq)

        def median(key):
            return statistics.median(key(m) for m, _ in runs)

        n = 20 * 4 ** level
        print(f"{n:>7} {threads:>7} {median(lambda m: m['fill'] - m['rhs']):>8.2f} "
              f"{median(lambda m: m['solve'] - m['fill']):>9.2f} {median(lambda m: m['done'] - m['solve']):>8.2f} "
              f"{median(lambda m: m['field'] - m['done']):>9.2f} {median(lambda m: m['end']):>8.2f} "
              f"{surface_error:>11.2e} {field_error:>10.2e} {max(p for _, p in runs):>13.0f}", flush=True)


if __name__ == "__main__":
    main()
