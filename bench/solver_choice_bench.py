#!/usr/bin/env python3
"""Solves one pulsating sphere by several solvers and sizes: time, memory and error of each.

For every icosphere level, ka and solver_type it writes a project with
scripts/make_sphere_project.py (radius 1 m, normal velocity 1 m/s, air at 343 m/s and
1.21 kg/m^3, one frequency f = ka c / (2 pi), no field points, the example's input.fmm),
runs `solver` on it once and reports:

- the whole run (process start to end, one frequency) and its peak resident memory;
- the relative L2 error of the element pressures against the closed form
  p(a) = rho c v ika/(1 - ika), and the sound power over the closed form's
  rho c v^2 2 pi a^2 (ka)^2/(1 + (ka)^2);
- where solver 3 ran on the same level and ka: the relative L2 difference of the element
  pressures from the dense solve's, and the sound power over the dense solve's;
- the mesh's elements per wavelength, the wavelength over the mean element edge.

The threads of each run are --threads (0: half of what the OpenMP run time offers, which
OMP_NUM_THREADS sets). The figures of the README (Choosing a solver, The high-frequency
solver):
    OMP_NUM_THREADS=2 bench/solver_choice_bench.py --threads 2 --levels 3 4 5 --ka 1.8 7.3
    OMP_NUM_THREADS=2 bench/solver_choice_bench.py --levels 2 3 --ka 1 3 5 10 --solvers 3 4
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cbem_sphere_bench import DENSITY, SOUND_SPEED, pulsating_sphere_pressure, relative_l2, table_pressures  # noqa: E402

GENERATOR = os.path.join(HERE, "..", "scripts", "make_sphere_project.py")


def make_project(folder, level, solver, threads, hbie, freq):
    subprocess.run([sys.executable, GENERATOR, folder, "--level", str(level), "--solver", str(solver),
                    "--threads", str(threads), "--hbie", str(hbie), "--freq", repr(freq), repr(freq), "1",
                    "--field-rings", "0"], check=True, stdout=subprocess.DEVNULL)


def run_solver(exe, folder):
    """Whole-process seconds and peak resident memory (MB) of one run."""
    # A wait policy of our own keeps the solver from restarting itself to set one.
    env = dict(os.environ)
    env.setdefault("OMP_WAIT_POLICY", "PASSIVE")
    start = time.monotonic()
    proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, env=env)
    proc.stdin.write(folder + "\n")
    proc.stdin.close()
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"solver failed on {folder} (status {proc.returncode}): {proc.stderr.read()}")
    return seconds, usage.ru_maxrss / 1024.0


def mean_edge(folder):
    with open(os.path.join(folder, "input.dat")) as f:
        lines = f.read().splitlines()
    nodes, elements = {}, []
    block = None
    for line in lines:
        if line.startswith("$ Nodes"):
            block = "nodes"
        elif line.startswith("$ Elements"):
            block = "elements"
        elif line.startswith("$"):
            block = None
        elif block == "nodes":
            values = line.split()
            nodes[int(values[0])] = tuple(float(v.replace("d", "e").replace("D", "e")) for v in values[1:4])
        elif block == "elements":
            values = line.split()
            elements.append(tuple(int(v) for v in values[1:4]))
    edges = [math.dist(nodes[e[i]], nodes[e[(i + 1) % 3]]) for e in elements for i in range(3)]
    return sum(edges) / len(edges)


def sound_power(folder):
    with open(os.path.join(folder, "output_result.dat")) as f:
        match = re.search(r"Sound power \(W\) radiated by structure\s*=\s*(\S+)", f.read())
    return float(match.group(1).replace("D", "E"))


def surface_pressures(folder):
    with open(os.path.join(folder, "output_result.dat")) as f:
        return table_pressures(f.read(), "Solution on the Boundary")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver", default=os.path.join(HERE, "..", "build", "solver"), help="the solver executable")
    parser.add_argument("--levels", type=int, nargs="+", default=[3, 4], help="20 * 4^level elements")
    parser.add_argument("--ka", type=float, nargs="+", default=[1.8, 7.3])
    parser.add_argument("--solvers", type=int, nargs="+", default=[1, 2, 3, 4], help="solver_type of each run")
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--hbie", type=int, choices=(0, 1), default=1)
    args = parser.parse_args()
    exe = os.path.abspath(args.solver)

    print(f"{'N':>7} {'ka':>5} {'el/wl':>6} {'solver':>6} {'run (s)':>8} {'peak MB':>8} "
          f"{'p err':>8} {'W/W_exact':>9} {'p to dense':>10} {'W/W_dense':>9}")
    for level in args.levels:
        for ka in args.ka:
            freq = ka * SOUND_SPEED / (2.0 * math.pi)
            k = 2.0 * math.pi * freq / SOUND_SPEED
            exact_power = DENSITY * SOUND_SPEED * 2.0 * math.pi * ka * ka / (1.0 + ka * ka)
            dense = None
            # The dense solve first, so that the others can be compared with it.
            for solver in sorted(args.solvers, key=lambda s: s != 3):
                with tempfile.TemporaryDirectory(prefix="solver_choice_") as folder:
                    make_project(folder, level, solver, args.threads, args.hbie, freq)
                    seconds, peak = run_solver(exe, folder)
                    pressures = surface_pressures(folder)
                    power = sound_power(folder)
                    wavelengths = 2.0 * math.pi / k / mean_edge(folder)
                error = relative_l2(pressures, [pulsating_sphere_pressure(k, 1.0)] * len(pressures))
                to_dense, power_to_dense = "", ""
                if solver == 3:
                    dense = (pressures, power)
                elif dense is not None:
                    to_dense = f"{relative_l2(pressures, dense[0]):.2e}"
                    power_to_dense = f"{power / dense[1]:.3f}"
                print(f"{20 * 4 ** level:>7} {ka:>5g} {wavelengths:>6.1f} {solver:>6} {seconds:>8.2f} {peak:>8.0f} "
                      f"{error:>8.2e} {power / exact_power:>9.3f} {to_dense:>10} {power_to_dense:>9}", flush=True)


if __name__ == "__main__":
    main()
