#!/usr/bin/env python3
"""A rigid sphere in a plane wave against the series solution.

For each icosphere level and solver it writes a project with scripts/make_sphere_project.py
--plane-wave (a sphere of --radius centred at the origin, velocity 0, a plane wave of 1 Pa
p_inc = exp(i k d.x) along --direction, air at 343 m/s and 1.21 kg/m^3, HBIE as --hbie),
runs `solver` on it and compares the element pressures of output_result.dat, frequency by
frequency, with the series solution for the total pressure on a rigid sphere (time factor
exp(-i omega t)):

    p(a, theta) = i/(ka)^2 sum_n i^n (2n + 1) P_n(cos theta) / h_n'(ka),

h_n the spherical Hankel function of the first kind and theta the angle between d and the
direction of the element's centroid. k is 2 pi f / c from the frequency of the run, not
the four digits of the result file's header. Per frequency it prints ka, the largest
difference over the largest series pressure and the rms difference over the rms series
pressure.

  bench/rigid_sphere_series.py --solver build/solver --levels 3 4 --solvers 1 2 3
"""
import argparse
import cmath
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "scripts", "make_sphere_project.py")
SOUND_SPEED = 343.0

sys.path.insert(0, HERE)
import burton_miller_cases  # noqa: E402  (the element pressures of each frequency)


def series_pressure(ka, cos_theta):
    """Total pressure on a rigid sphere of radius a in the plane wave exp(i k z), at the
    polar angle theta from the wave's direction."""
    terms = int(ka) + 40
    h = [-1j * cmath.exp(1j * ka) / ka, cmath.exp(1j * ka) * (-1.0 / ka - 1j / ka ** 2)]
    legendre = [1.0, cos_theta]
    for n in range(1, terms):
        h.append((2 * n + 1) / ka * h[n] - h[n - 1])
        legendre.append(((2 * n + 1) * cos_theta * legendre[n] - n * legendre[n - 1]) / (n + 1))
    total = 0.0
    for n in range(terms):
        derivative = -h[1] if n == 0 else h[n - 1] - (n + 1) / ka * h[n]
        total += (1j ** n) * (2 * n + 1) * legendre[n] / derivative
    return 1j / ka ** 2 * total


def element_directions(input_dat):
    """Unit vectors from the origin to the element centroids of input.dat, in element order."""
    with open(input_dat) as f:
        lines = f.read().splitlines()
    nodes_at = lines.index("$ Nodes:")
    elements_at = lines.index("$ Elements and Boundary Conditions:")
    nodes = {}
    for line in lines[nodes_at + 1:elements_at]:
        number, x, y, z = line.split()[:4]
        nodes[int(number)] = (float(x), float(y), float(z))
    directions = []
    for line in lines[elements_at + 1:]:
        if line.startswith("$"):
            break
        corners = [nodes[int(v)] for v in line.split()[1:4]]
        c = [sum(p[i] for p in corners) / 3.0 for i in range(3)]
        length = math.sqrt(sum(v * v for v in c))
        directions.append([v / length for v in c])
    return directions


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver", default=os.path.join(HERE, "..", "build", "solver"), help="the solver executable")
    parser.add_argument("--radius", type=float, default=0.1)
    parser.add_argument("--levels", type=int, nargs="+", default=[3], help="20 * 4^level elements")
    parser.add_argument("--solvers", type=int, nargs="+", default=[3], help="solver_type of each run")
    parser.add_argument("--freq", type=float, nargs=3, default=[1000.0, 4000.0, 4], metavar=("FREQ1", "FREQ2", "NFREQ"))
    parser.add_argument("--direction", type=float, nargs=3, default=[0.0, 0.0, 1.0], metavar=("DX", "DY", "DZ"))
    parser.add_argument("--hbie", type=int, default=1, choices=(0, 1))
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--work", help="keep the project folders here (default: a temporary folder)")
    args = parser.parse_args()

    d = args.direction
    length = math.sqrt(sum(v * v for v in d))
    d = [v / length for v in d]
    work = args.work or tempfile.mkdtemp(prefix="rigid_sphere_series_")
    print(f"{'elements':>8} {'solver':>6} {'f (Hz)':>8} {'ka':>7} {'largest':>9} {'rms':>9}")
    for level in args.levels:
        for solver in args.solvers:
            folder = os.path.join(work, f"level{level}_solver{solver}")
            subprocess.run([sys.executable, GENERATOR, folder, "--radius", str(args.radius), "--level", str(level),
                            "--solver", str(solver), "--threads", str(args.threads), "--hbie", str(args.hbie),
                            "--freq", *(f"{v:g}" for v in args.freq), "--plane-wave", *(f"{v:g}" for v in d)],
                           check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(folder, "console.txt"), "w") as console:
                run = subprocess.run([os.path.abspath(args.solver)], input=".\n", text=True, cwd=folder,
                                     stdout=console, stderr=subprocess.STDOUT)
            if run.returncode != 0:
                print(f"solver ended with status {run.returncode} in {folder}")
                continue
            directions = element_directions(os.path.join(folder, "input.dat"))
            # The header holds four digits of f; the run's frequencies are those asked for.
            f1, f2, n = args.freq
            steps = [f1 + (f2 - f1) * i / max(int(n) - 1, 1) for i in range(int(n))]
            for f, pressures in zip(steps, burton_miller_cases.boundary_pressures(folder)):
                ka = 2.0 * math.pi * f / SOUND_SPEED * args.radius
                exact = [series_pressure(ka, sum(a * b for a, b in zip(u, d))) for u in directions]
                largest = max(abs(p - q) for p, q in zip(pressures, exact)) / max(abs(q) for q in exact)
                rms = math.sqrt(sum(abs(p - q) ** 2 for p, q in zip(pressures, exact)) /
                                sum(abs(q) ** 2 for q in exact))
                print(f"{len(directions):>8} {solver:>6} {f:>8g} {ka:>7.3f} {largest:>9.2e} {rms:>9.2e}")
    print(f"project folders: {work}")


if __name__ == "__main__":
    main()
