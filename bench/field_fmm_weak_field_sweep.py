#!/usr/bin/python3
"""Field points by FMM against the direct evaluation where the field is weak: a rigid
sphere scattering a plane wave at low ka, with points just off its surface.

  bench/field_fmm_weak_field_sweep.py                       the whole grid (under a minute)
  bench/field_fmm_weak_field_sweep.py --quick               ka 0.03 and 0.3, 1e-5, order 16, leaves of 16
  bench/field_fmm_weak_field_sweep.py --ka 0.03 --tolerances 1e-5 --orders 24 --leaves 60

The model: scripts/make_sphere_project.py's icosphere of radius 1 m (level 3: 1,280
elements), rigid, in a plane wave of 1 Pa along z (--direction); 800 field points on two
rings of 400 in the plane z = 0 at 1.01 and 1.0101 radii (--offset: 1 % of a radius off
the surface), joined into cells so that the points have normals (along z) and velocities;
or, with --grid latlong, 800 points on a 20 x 40 latitude-longitude grid at 1.01 radii
(points crowding towards the poles, normals of every direction).
For each ka the boundary is solved once densely (solver_type 3, a complete job), its
output_result.dat kept as output_result_saved.dat, and every setting of the grid
(tolerance, field_expansion_order, max_leaf_elements; max_level 10) runs two field-only
jobs on it: field_fmm_flag 1 and 0. The grid: ka 0.003, 0.01, 0.03, 0.1, 0.3; tolerance
1e-4 and 1e-5; field order 10 (the example's), 16 and 24; leaves of 16 and 60.

Each row says how the FMM run went:
  fmm     the FMM ran (some points may still have been handed to the direct evaluation)
  weak    the run warned that the field is much weaker than what the points gather, and
          computed every point directly
  slow / small / memory   the run took the direct evaluation by its time or memory
          estimate
"same" counts the points whose results equal the direct evaluation's in every printed
digit: those handed on, and any that the FMM got right to that many digits.

The figures are the largest |FMM - direct| over the points, in units of the tolerance:
  scale: over the field's scale, the larger of the largest |p| and rho c times the largest
         |v| of the direct evaluation (rho c from the medium line of input.dat); the total
         field (p, v) and the scattered field (ps, vs) each against its own. A velocity
         counts as rho c |dv|. The line above each ka's rows gives the four sizes.
  own:   over the column's own largest |direct value| ("-" where that is below 1e-9 of
         its scale: rounding, such as a velocity that vanishes by symmetry).
The summary takes the worst over the runs that went by FMM, per tolerance and ka, then
per tolerance and column.

The values are read from the field zone of output_tecplot.plt (8 digits), each checked
against the field table of output_result.dat; the table's 5 digits alone (--table-digits)
leave a floor of up to 1e-5 of a column's largest value, a whole unit at tolerance 1e-5.

The accuracy does not depend on the machine's load; --threads (default 4) goes into
input.dat and OMP_NUM_THREADS. Project folders and consoles (console.txt) stay in --keep
when it is given.
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from fmm_accuracy_bench import set_line  # noqa: E402

REPOSITORY = os.path.dirname(HERE)
MAKE_SPHERE = os.path.join(REPOSITORY, "scripts", "make_sphere_project.py")

GRID = {"ka": [0.003, 0.01, 0.03, 0.1, 0.3], "tolerances": [1e-4, 1e-5], "orders": [10, 16, 24], "leaves": [16, 60]}
QUICK = {"ka": [0.03, 0.3], "tolerances": [1e-5], "orders": [16], "leaves": [16]}

# The console lines of a field FMM run that took the direct evaluation, and what each means.
DIRECT_WARNINGS = [
    ("weak", " Warning: the field is much weaker than what the points gather"),
    ("slow", " Warning: the field FMM would take at least"),
    ("small", " Warning: too little work for the field FMM"),
    ("memory", " Warning: the field FMM needs more memory"),
]
COLUMNS = ("p", "v", "ps", "vs")
NUMBER = r"[-+]?\d*\.\d+(?:[EeDd][-+]?\d+)?"
RADIUS, RINGS, SECTORS = 1.0, 2, 400
LATITUDES, LONGITUDES = 20, 40


def fortran_float(text):
    return float(text.replace("d", "e").replace("D", "E"))


def medium(folder):
    """rho c and c from the medium line of input.dat (cspeed, rou, ...): the line after the
    plane waves (their count on line 5), the source counts and the sources."""
    with open(os.path.join(folder, "input.dat")) as f:
        lines = f.read().split("\n")
    sources = 5 + int(lines[4].split()[0])
    medium_line = sources + 1 + sum(int(x) for x in lines[sources].split()[:2])
    cspeed, rou = (fortran_float(x) for x in lines[medium_line].split()[:2])
    return rou * cspeed, cspeed


def run_solver(solver, folder, threads):
    """Runs the solver on `folder`, keeps its console in console.txt, and returns it."""
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    env.setdefault("OMP_WAIT_POLICY", "PASSIVE")
    proc = subprocess.run([solver], input=f"'{os.path.abspath(folder)}'\n", text=True, capture_output=True,
                          env=env, cwd=folder)
    console = proc.stdout + proc.stderr
    with open(os.path.join(folder, "console.txt"), "w") as f:
        f.write(console)
    if proc.returncode != 0 or "Program ended normally" not in console:
        sys.exit(f"solver failed on {folder} (status {proc.returncode}):\n{console[-2000:]}")
    return console


def read_table(folder):
    """The field table of output_result.dat: per point, p, v, ps, vs (as complex numbers)."""
    with open(os.path.join(folder, "output_result.dat")) as f:
        lines = f.read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.strip().startswith("Point #")) + 1
    rows = []
    for line in lines[start:]:
        if not line.strip():
            break
        pairs = re.findall(r"\(\s*(" + NUMBER + r")\s*,\s*(" + NUMBER + r")\s*\)", line)
        # p, v, ps, vs: a table without an incident field has no ps, vs, but this model has one
        rows.append(tuple(complex(fortran_float(a), fortran_float(b)) for a, b in pairs))
    return rows


def read_tecplot(folder):
    """The field zone of output_tecplot.plt, in the table's order: per point, p, v, ps, vs."""
    with open(os.path.join(folder, "output_tecplot.plt")) as f:
        lines = f.read().split("\n")
    names = re.findall(r'"([^"]*)"', next(line for line in lines if "VARIABLES" in line))
    zone = next(i for i, line in enumerate(lines) if "ZONE" in line and "Field" in line)
    count = int(re.search(r"\bN=\s*(\d+)", lines[zone]).group(1))
    pairs = [("Re{Pressure}", "Im{Pressure}"), ("Re{Velocity}", "Im{Velocity}"),
             ("Re{Pressure_Scat}", "Im{Pressure_Scat}"), ("Re{Velocity_Scat}", "Im{Velocity_Scat}")]
    where = [(names.index(re_name), names.index(im_name)) for re_name, im_name in pairs]
    rows = []
    for line in lines[zone + 1:zone + 1 + count]:
        x = [fortran_float(v) for v in line.split()]
        rows.append(tuple(complex(x[i], x[j]) for i, j in where))
    return rows


def printed_alike(fine, coarse):
    """Whether `fine` rounds to `coarse`, a number printed with 5 digits (0.ddddd E+xx)."""
    if coarse == 0.0:
        return abs(fine) < 1e-30
    unit = 10.0 ** (math.floor(math.log10(abs(coarse))) + 1) * 1e-5
    return abs(fine - coarse) <= 0.51 * unit


def read_field(folder, table_digits):
    table = read_table(folder)
    if table_digits:
        return table
    fine = read_tecplot(folder)
    if len(fine) != len(table):
        sys.exit(f"{folder}: the Tecplot field zone has {len(fine)} points, the table {len(table)}")
    for n, (a, b) in enumerate(zip(fine, table), 1):
        for x, y in zip(a, b):
            if not (printed_alike(x.real, y.real) and printed_alike(x.imag, y.imag)):
                sys.exit(f"{folder}: point {n}: the Tecplot file's {x} is not the table's {y} "
                         "(run with --table-digits to use the table alone)")
    return fine


def compare(fmm, direct, rho_c):
    """The largest differences of each column over the field's scale and over the column's
    own largest value (None for a column that is rounding beside its scale, such as a
    velocity vanishing by symmetry), the points whose four values are alike, and the sizes
    that make the scales: largest |p|, rho c |v|, |ps|, rho c |vs| of the direct evaluation."""
    factor = {"p": 1.0, "v": rho_c, "ps": 1.0, "vs": rho_c}
    size = {c: factor[c] * max(abs(row[k]) for row in direct) for k, c in enumerate(COLUMNS)}
    diff = {c: factor[c] * max(abs(a[k] - b[k]) for a, b in zip(fmm, direct)) for k, c in enumerate(COLUMNS)}
    total = max(size["p"], size["v"])
    scattered = max(size["ps"], size["vs"])
    scale = {"p": total, "v": total, "ps": scattered, "vs": scattered}
    return {
        "scale": {c: diff[c] / scale[c] if scale[c] else 0.0 for c in COLUMNS},
        "own": {c: diff[c] / size[c] if size[c] > 1e-9 * scale[c] else None for c in COLUMNS},
        "same": sum(1 for a, b in zip(fmm, direct) if a == b),
        "size": size,
    }


def status_of(console):
    for word, text in DIRECT_WARNINGS:
        if text in console:
            return word
    return "fmm"


def field_grid(args):
    """make_sphere_project.py's options for the points of --grid."""
    if args.grid == "latlong":
        return ["--field-latlong", str(LATITUDES), str(LONGITUDES), "--field-inner", repr(1.0 + args.offset)]
    return ["--field-rings", str(RINGS), "--field-sectors", str(SECTORS), "--field-inner", repr(1.0 + args.offset),
            "--field-outer", repr(1.0 + args.offset * 1.01)]


def solve_boundary(args, work, ka):
    """A complete dense job at `ka`; returns its folder, holding output_result.dat."""
    folder = os.path.join(work, f"ka{ka:g}-solve")
    c = 343.0  # make_sphere_project.py's speed of sound
    freq = ka * c / (2.0 * math.pi * RADIUS)
    subprocess.run([sys.executable, MAKE_SPHERE, folder, "--radius", repr(RADIUS), "--level", str(args.level),
                    "--plane-wave", *(repr(x) for x in args.direction), "--solver", "3", "--threads", str(args.threads),
                    "--freq", repr(freq), repr(freq), "1", *field_grid(args)], check=True, stdout=subprocess.DEVNULL)
    _, cspeed = medium(folder)
    if cspeed != c:
        sys.exit(f"{folder}: speed of sound {cspeed}, not {c}: the frequencies would miss ka")
    run_solver(args.solver, folder, args.threads)
    return folder


def field_job(args, solve, folder, flag, tolerance, order, leaf):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(os.path.join(solve, "input.dat"), folder)
    shutil.copy(os.path.join(solve, "output_result.dat"), os.path.join(folder, "output_result_saved.dat"))
    set_line(os.path.join(folder, "input.dat"), 1, f"Field  3  {args.threads}")
    with open(os.path.join(folder, "input.fmm"), "w") as f:
        f.write("Leaf size, max level, expansion order, tolerance, nstk, max iterations / ncellmx, nleafmx, "
                "restart, field FMM, field order\n")
        f.write(f"{leaf} 10 16 {tolerance:g} 150000000 300\n")
        f.write(f"100000 50000 50 {flag} {order}\n")
    console = run_solver(args.solver, folder, args.threads)
    return console, read_field(folder, args.table_digits)


def fmt(x):
    return f"{x:7.3g}" if x is not None else f"{'-':>7}"


def worst(rows, kind, columns=COLUMNS):
    """The largest figure of `kind` over the rows and columns: (value, column, row), or None."""
    figures = [(row[kind][c], c, row) for row in rows for c in columns if row[kind][c] is not None]
    return max(figures, key=lambda t: t[0], default=None)


def described(found, name_column=True):
    if found is None:
        return "-"
    value, column, row = found
    return (f"{value:.3g} (" + (f"{column}; " if name_column else "")
            + f"ka {row['ka']:g}, order {row['order']}, leaves {row['leaf']})")


def summary(rows):
    tolerances = sorted({r["tolerance"] for r in rows}, reverse=True)
    print("\nWorst over the orders and leaves, per tolerance and ka, in units of the tolerance "
          "(runs: how many took each way):")
    for tolerance in tolerances:
        for ka in sorted({r["ka"] for r in rows}):
            group = [r for r in rows if r["tolerance"] == tolerance and r["ka"] == ka]
            if not group:
                continue
            ways = ", ".join(f"{w} {sum(r['status'] == w for r in group)}"
                             for w in ["fmm"] + [w for w, _ in DIRECT_WARNINGS] if any(r["status"] == w for r in group))
            ran = [r for r in group if r["status"] == "fmm"]
            print(f"  {tolerance:g}  ka {ka:<6g} runs: {ways}")
            if ran:
                print(f"      scale: {described(worst(ran, 'scale'))};  own: {described(worst(ran, 'own'))}")
    print("\nMaxima per tolerance, in units of the tolerance:")
    for tolerance in tolerances:
        ran = [r for r in rows if r["tolerance"] == tolerance and r["status"] == "fmm"]
        for kind in ("scale", "own"):
            print(f"  {tolerance:g} {kind}: " + "; ".join(f"{c} {described(worst(ran, kind, [c]), False)}" for c in COLUMNS))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver", default=os.path.join(REPOSITORY, "build", "solver"),
                        help="the solver executable (default: build/solver of this repository)")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--quick", action="store_true", help="ka 0.03 and 0.3, tolerance 1e-5, order 16, leaves 16")
    parser.add_argument("--ka", type=float, nargs="+", help=f"default {GRID['ka']}")
    parser.add_argument("--tolerances", type=float, nargs="+", help=f"default {GRID['tolerances']}")
    parser.add_argument("--orders", type=int, nargs="+", help=f"field_expansion_order, default {GRID['orders']}")
    parser.add_argument("--leaves", type=int, nargs="+", help=f"max_leaf_elements, default {GRID['leaves']}")
    parser.add_argument("--level", type=int, default=3, help="icosphere level: 20 * 4^level elements (default 3)")
    parser.add_argument("--grid", choices=("rings", "latlong"), default="rings",
                        help="the points: two rings in the plane z = 0, or a latitude-longitude grid")
    parser.add_argument("--offset", type=float, default=0.01,
                        help="the inner ring's distance from the surface, in radii (default 0.01)")
    parser.add_argument("--direction", type=float, nargs=3, default=[0.0, 0.0, 1.0], metavar=("DX", "DY", "DZ"),
                        help="the plane wave's direction (default along z, the points' normals)")
    parser.add_argument("--table-digits", action="store_true",
                        help="compare the 5 digits of output_result.dat, not the Tecplot file's 8")
    parser.add_argument("--keep", help="keep the project folders here")
    args = parser.parse_args()
    grid = QUICK if args.quick else GRID
    for key in grid:
        if getattr(args, key) is None:
            setattr(args, key, grid[key])
    args.solver = os.path.abspath(args.solver)
    if not os.access(args.solver, os.X_OK):
        parser.error(f"no solver at {args.solver} (build it, or give --solver)")
    if args.threads < 1:
        parser.error("--threads must be 1 or more")

    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="weak-field-sweep-")
    os.makedirs(work, exist_ok=True)
    points = LATITUDES * LONGITUDES if args.grid == "latlong" else RINGS * SECTORS
    print(f"{20 * 4 ** args.level} elements, {points} points ({args.grid}) {args.offset:g} radii off the surface; "
          f"differences in units of the tolerance")
    print(f"{'ka':>6} {'tol':>6} {'order':>5} {'leaf':>4} {'run':>6} {'same':>4} | scale:"
          + "".join(f"{c:>8}" for c in COLUMNS) + " | own:" + "".join(f"{c:>8}" for c in COLUMNS))
    rows = []
    try:
        for ka in args.ka:
            solve = solve_boundary(args, work, ka)
            rho_c, _ = medium(solve)
            for tolerance in args.tolerances:
                for order in args.orders:
                    for leaf in args.leaves:
                        tag = os.path.join(work, f"ka{ka:g}-tol{tolerance:g}-order{order}-leaf{leaf}")
                        console, fmm = field_job(args, solve, tag + "-fmm", 1, tolerance, order, leaf)
                        _, direct = field_job(args, solve, tag + "-direct", 0, tolerance, order, leaf)
                        figures = compare(fmm, direct, rho_c)
                        if not rows or rows[-1]["ka"] != ka:
                            print(f"ka {ka:g}: largest " + ", ".join(
                                f"{name} {figures['size'][c]:.3g}" for c, name in
                                zip(COLUMNS, ("|p|", "rho c |v|", "|ps|", "rho c |vs|"))) + " (Pa)")
                        row = dict(ka=ka, tolerance=tolerance, order=order, leaf=leaf, status=status_of(console),
                                   same=figures["same"])
                        for kind in ("scale", "own"):
                            row[kind] = {c: x / tolerance if x is not None else None for c, x in figures[kind].items()}
                        rows.append(row)
                        print(f"{ka:6g} {tolerance:6g} {order:5d} {leaf:4d} {row['status']:>6} {row['same']:4d} | "
                              f"      " + " ".join(fmt(row["scale"][c]) for c in COLUMNS) + " |     "
                              + " ".join(fmt(row["own"][c]) for c in COLUMNS), flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    summary(rows)


if __name__ == "__main__":
    main()
