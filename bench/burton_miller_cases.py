#!/usr/bin/env python3
"""Dense solves (solver_type 3) of the models on which the Burton-Miller form (HBIE 1) used
to go wrong, with their errors against a reference.

  speck     A pulsating sphere of radius 1 m (normal velocity 1 m/s) alone, and with a rigid
            sphere of 20 elements and radius 1 cm 100 m away, which scatters nothing
            measurable. Mean |p| and the relative L2 error of the sphere's element pressures
            against the closed form rho c v ika/(1 - ika), per frequency.
  cylinder  A project folder (--case; by default the rigid cylinder 20 m long of radius
            0.25 m, 4,896 elements, under a plane wave at 100 and 250 Hz, that
            bench/large_cells_bench.py writes) holding a closed body, solved as it is and
            on its mesh refined by midpoint subdivision (new nodes on a side edge moved back onto
            the cylinder x^2 + y^2 = R^2 when both ends lie on it). The middle piece of
            a split triangle has the triangle's centroid, so the refined solution gives a
            reference at every coarse collocation point. The reference is the conventional
            form (HBIE 0) on the refined mesh; the Burton-Miller one is shown beside it.
  thin-box  A rigid closed box 1 x 1 x thickness (bench/fmm_meshes.py thin-box) under a
            plane wave: the relative L2 difference of the surface pressures of the two
            forms, and the scattered power of each, 1/2 Re sum A_e p_s conj(u_s) with the
            scattered pressure p - p_inc and the scattered velocity -u_inc along the
            normal into the fluid.

  bench/burton_miller_cases.py speck --solver-exe build/solver --levels 2 3
  bench/burton_miller_cases.py cylinder --solver-exe build/solver
  bench/burton_miller_cases.py cylinder --solver-exe build/solver --case /path/to/project --radius R
  bench/burton_miller_cases.py thin-box --solver-exe build/solver --fine 32 --thickness 0.001
"""
import argparse
import cmath
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
import cbem_sphere_bench  # noqa: E402  (the result reader, the closed form, the L2 error)
import large_cells_bench  # noqa: E402  (the long cylinder)
import make_sphere_project  # noqa: E402  (the icosphere)

SOUND_SPEED = 343.0
DENSITY = 1.21
FMM_LINES = ("300 10 16 1.d-4 150000000 300", "100000 50000 50 0 10")


def run_solver(exe, folder):
    result = subprocess.run([exe], input=f"'{folder}'\n", text=True, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"solver failed on {folder}: {result.stdout[-2000:]}{result.stderr}")


def boundary_pressures(folder):
    """The element pressures of every frequency of output_result.dat."""
    with open(os.path.join(folder, "output_result.dat")) as f:
        text = f.read()
    blocks = re.split(r"Freq\. No\.", text)[1:]
    return [cbem_sphere_bench.table_pressures(block, "Solution on the Boundary") for block in blocks]


def read_project(folder):
    """Header lines, nodes and elements (0-based node triples and the rest of the line) of input.dat."""
    with open(os.path.join(folder, "input.dat")) as f:
        lines = f.read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("$ Nodes"))
    nodes, elements = [], []
    i = start + 1
    while not lines[i].startswith("$"):
        nodes.append(tuple(float(x) for x in lines[i].split()[1:4]))
        i += 1
    i += 1
    while not lines[i].startswith("$"):
        parts = lines[i].split(None, 4)
        elements.append(((int(parts[1]) - 1, int(parts[2]) - 1, int(parts[3]) - 1), parts[4]))
        i += 1
    return lines[:start], nodes, elements


def write_project(folder, header, nodes, elements, threads, hbie=None):
    """input.dat from header lines (a complete dense solve on `threads` threads, the counts
    line rewritten, HBIE set when given) and the blocks; the example's input.fmm."""
    os.makedirs(folder, exist_ok=True)
    header = list(header)
    header[1] = f"Complete 3 {threads}"
    counts = header[3].split()
    counts[0], counts[1] = str(len(elements)), str(len(nodes))
    header[3] = " ".join(counts)
    if hbie is not None:
        options = next(i for i in range(len(header) - 1, -1, -1) if re.match(r"^\s*-?\d+\s+\d+\s+\d+\s+\d+", header[i]))
        header[options] = re.sub(r"^\s*-?\d+", str(hbie), header[options])
    with open(os.path.join(folder, "input.dat"), "w") as f:
        f.write("\n".join(header) + "\n$ Nodes:\n")
        for i, p in enumerate(nodes, 1):
            f.write(f"{i} {p[0]:.16e} {p[1]:.16e} {p[2]:.16e}\n")
        f.write("$ Elements and Boundary Conditions:\n")
        for e, ((a, b, c), rest) in enumerate(elements, 1):
            f.write(f"{e} {a + 1} {b + 1} {c + 1} {rest}\n")
        f.write("$ End of File\n")
    with open(os.path.join(folder, "input.fmm"), "w") as f:
        f.write("hdr\n" + "\n".join(FMM_LINES) + "\n")


def sphere_header(freqs, hbie, nelem, nnode):
    return ["pulsating sphere", "Complete 3 1", "Full 0 0.0", f"{nelem} {nnode} 0 0 1", "0 0", "0 0",
            f"{SOUND_SPEED} {DENSITY} 2.d-5 1.d-12 0.0", f"{freqs[0]:g} {freqs[-1]:g} {len(freqs)} 0 0",
            f"{hbie} 3 3 0 One"]


def add_icosphere(nodes, elements, centre, radius, level, value):
    unit, faces = make_sphere_project.icosphere(1.0, level)
    first = len(nodes)
    nodes.extend(tuple(centre[i] + radius * p[i] for i in range(3)) for p in unit)
    elements.extend(((first + a, first + b, first + c), f"2 ({value}, 0.0)") for a, b, c in faces)


def speck(args):
    print(f"{'N':>6} {'f (Hz)':>7} {'alone |p|':>10} {'alone err':>10} {'speck |p|':>10} {'speck err':>10} "
          f"{'closed |p|':>10}")
    for level in args.levels:
        results = {}
        with tempfile.TemporaryDirectory(prefix="speck_") as scratch:
            for with_speck in (False, True):
                nodes, elements = [], []
                add_icosphere(nodes, elements, (0, 0, 0), 1.0, level, 1.0)
                if with_speck:
                    add_icosphere(nodes, elements, (args.distance, 0, 0), 0.01, 0, 0.0)
                folder = os.path.join(scratch, "with" if with_speck else "alone")
                write_project(folder, sphere_header(args.freq, 1, len(elements), len(nodes)), nodes, elements,
                              args.threads)
                run_solver(args.solver_exe, folder)
                results[with_speck] = boundary_pressures(folder)
        n = 20 * 4 ** level
        for f, alone, specked in zip(args.freq, results[False], results[True]):
            k = 2 * math.pi * f / SOUND_SPEED
            exact = cbem_sphere_bench.pulsating_sphere_pressure(k, 1.0)
            row = [sum(abs(p) for p in values[:n]) / n for values in (alone, specked)]
            err = [cbem_sphere_bench.relative_l2(values[:n], [exact] * n) for values in (alone, specked)]
            print(f"{n:>6} {f:>7g} {row[0]:>10.1f} {err[0]:>10.2e} {row[1]:>10.1f} {err[1]:>10.2e} "
                  f"{abs(exact):>10.1f}", flush=True)


def refine(nodes, elements, radius):
    """Midpoint subdivision; the middle piece of element e is element 4e + 3."""
    nodes = list(nodes)
    made = {}

    def on_side(p):
        return abs(math.hypot(p[0], p[1]) - radius) < 1e-9 * radius

    def midpoint(a, b):
        key = (min(a, b), max(a, b))
        if key not in made:
            p, q = nodes[a], nodes[b]
            m = [(p[i] + q[i]) / 2 for i in range(3)]
            if on_side(p) and on_side(q):
                scale = radius / math.hypot(m[0], m[1])
                m[0] *= scale
                m[1] *= scale
            nodes.append(tuple(m))
            made[key] = len(nodes) - 1
        return made[key]

    fine = []
    for (a, b, c), rest in elements:
        ab, bc, ca = midpoint(a, b), midpoint(b, c), midpoint(c, a)
        fine.extend([((a, ab, ca), rest), ((ab, b, bc), rest), ((ca, bc, c), rest), ((ab, bc, ca), rest)])
    return nodes, fine


def cylinder(args):
    if args.case is None:
        with tempfile.TemporaryDirectory(prefix="long_cylinder_") as scratch:
            large_cells_bench.long_cylinder(scratch, args)
            header, nodes, elements = read_project(scratch)
    else:
        header, nodes, elements = read_project(args.case)
    fine_nodes, fine_elements = refine(nodes, elements, args.radius)
    for _ in range(args.refinements - 1):
        fine_nodes, fine_elements = refine(fine_nodes, fine_elements, args.radius)
    stride = 4 ** args.refinements
    middle = sum(3 * 4 ** i for i in range(args.refinements))  # the middle piece of the middle piece ...
    runs = [("HBIE 1", args.solver_exe, nodes, elements, 1), ("HBIE 0", args.solver_exe, nodes, elements, 0),
            ("fine HBIE 0", args.solver_exe, fine_nodes, fine_elements, 0)]
    if args.compare_exe:
        runs.insert(1, ("HBIE 1 (compared)", os.path.abspath(args.compare_exe), nodes, elements, 1))
    if not args.skip_fine_hbie:
        runs.append(("fine HBIE 1", args.solver_exe, fine_nodes, fine_elements, 1))
    solved = {}
    with tempfile.TemporaryDirectory(prefix="cylinder_") as scratch:
        for i, (name, exe, n, e, hbie) in enumerate(runs):
            folder = os.path.join(scratch, str(i))
            write_project(folder, header, n, e, args.threads, hbie=hbie)
            run_solver(exe, folder)
            solved[name] = boundary_pressures(folder)
    names = [name for name, *_ in runs if name != "fine HBIE 0"]
    print(f"{len(elements)} elements, reference: HBIE 0 on {len(fine_elements)}; relative L2 errors")
    print(f"{'freq':>5}" + "".join(f" {name:>18}" for name in names))
    for i, reference_fine in enumerate(solved["fine HBIE 0"]):
        reference = [reference_fine[stride * j + middle] for j in range(len(elements))]
        row = []
        for name in names:
            values, against = (solved[name][i], reference_fine) if name.startswith("fine") else (solved[name][i],
                                                                                                reference)
            row.append(cbem_sphere_bench.relative_l2(values, against))
        print(f"{i + 1:>5}" + "".join(f" {x:>18.2e}" for x in row), flush=True)


def scattered_power(nodes, elements, pressures, k, amplitude, direction):
    d = [x / math.sqrt(sum(y * y for y in direction)) for x in direction]
    total = 0.0
    for ((a, b, c), _), p in zip(elements, pressures):
        x1, x2, x3 = nodes[a], nodes[b], nodes[c]
        u = [x2[i] - x1[i] for i in range(3)]
        v = [x3[i] - x1[i] for i in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        area = 0.5 * math.sqrt(sum(x * x for x in n))
        into_fluid = [-x / (2 * area) for x in n]  # the normal points into the body
        centroid = [(x1[i] + x2[i] + x3[i]) / 3 for i in range(3)]
        p_inc = amplitude * cmath.exp(1j * k * sum(d[i] * centroid[i] for i in range(3)))
        u_scattered = -p_inc / (DENSITY * SOUND_SPEED) * sum(d[i] * into_fluid[i] for i in range(3))
        total += 0.5 * area * ((p - p_inc) * u_scattered.conjugate()).real
    return total


def thin_box(args):
    with tempfile.TemporaryDirectory(prefix="thin_box_") as scratch:
        solved = {}
        for hbie in (0, 1):
            folder = os.path.join(scratch, f"hbie{hbie}")
            subprocess.run([sys.executable, os.path.join(HERE, "fmm_meshes.py"), folder, "thin-box", "--fine",
                            str(args.fine), "--thickness", str(args.thickness), "--freq", str(args.freq),
                            "--solver", "3", "--threads", str(args.threads), "--hbie", str(hbie)], check=True, stdout=subprocess.DEVNULL)
            run_solver(args.solver_exe, folder)
            solved[hbie] = boundary_pressures(folder)[0]
        _, nodes, elements = read_project(os.path.join(scratch, "hbie0"))
    k = 2 * math.pi * args.freq / SOUND_SPEED
    power = [scattered_power(nodes, elements, solved[h], k, 1.0, (0.3, 0.2, -1.0)) for h in (0, 1)]
    difference = cbem_sphere_bench.relative_l2(solved[1], solved[0])
    print(f"{len(elements)} elements, thickness {args.thickness:g}, {args.freq:g} Hz: forms differ by "
          f"{difference:.2e} (relative L2); scattered power HBIE 0 {power[0]:.4e} W, HBIE 1 {power[1]:.4e} W "
          f"({100 * (power[1] / power[0] - 1):+.1f} %)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case_kind", choices=["speck", "cylinder", "thin-box"])
    parser.add_argument("--solver-exe", default=os.path.join(HERE, "..", "build", "solver"))
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--levels", type=int, nargs="+", default=[2, 3], help="speck: icosphere levels")
    parser.add_argument("--distance", type=float, default=100.0, help="speck: distance of the speck (m)")
    parser.add_argument("--freq", type=float, nargs="+", default=None,
                        help="speck: frequencies (default 50 150 250); thin-box: one (default 163.8)")
    parser.add_argument("--case", help="cylinder: the project folder (default: the long cylinder)")
    parser.add_argument("--radius", type=float, default=0.25, help="cylinder: radius of the side")
    parser.add_argument("--refinements", type=int, default=1, help="cylinder: midpoint subdivisions")
    parser.add_argument("--compare-exe", help="cylinder: another solver for the HBIE 1 solve of the case's mesh")
    parser.add_argument("--skip-fine-hbie", action="store_true", help="cylinder: no HBIE 1 on the fine mesh")
    parser.add_argument("--fine", type=int, default=32, help="thin-box: squares per side of a big face")
    parser.add_argument("--thickness", type=float, default=0.001, help="thin-box: thickness (m)")
    args = parser.parse_args()
    args.solver_exe = os.path.abspath(args.solver_exe)
    if args.case_kind == "speck":
        args.freq = args.freq or [50.0, 150.0, 250.0]
        speck(args)
    elif args.case_kind == "cylinder":
        cylinder(args)
    else:
        args.freq = (args.freq or [163.8])[0]
        thin_box(args)


if __name__ == "__main__":
    main()
