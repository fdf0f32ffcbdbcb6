#!/usr/bin/env python3
"""The field FMM's estimate of its work against its measured time, and the hand-on rule.

Runs bench_field_fmm_estimate (configure with -DORVANTA_BUILD_BENCH=ON) on each case: the
direct evaluation and the forced FMM (fmm_evaluate_field_points) of the same boundary
values, in turn, --repeat times each, on --threads threads, every run under the
machine-wide benchmark lock and, where it can, while the rest of the machine is idle
(--quiet, --max-wait). Per case it prints:
  direct W   the direct work, element-point pairs x rule points
  direct s   the direct evaluation's wall time (median)
  est0, est  the estimated FMM time over the direct time, with the coarser reference
             constants (REFERENCE, whose rule hands on above 0.5) and with the build's
  meas       the FMM's wall time over the direct time of the same turn (median)
  hd0, hd    what the run would do by the reference rule and by the build's (F: the FMM, D:
             hands on to the direct evaluation)
  diff p, v  the largest differences of pressure and normal velocity over the largest
             direct value
  busy       the cores other work took just before the case
The figures of every case go to --json; --fit reads such files and fits the constants of
solver/fmm/expansion_work.h to the measured times.

The cases: uniform spheres of 1,280 to 20,480 elements (bench/fmm_meshes.py) with shells of
points close to them and with grids 2 to 50 body sizes away; the head-like graded mesh of
bench/head_proxy.py (16,820 elements) with 1,600 points on a sphere of 1.2 m at 1 to 16 kHz
and field orders 24 and 40 (the example's input.fmm otherwise) and with grids farther
away; small models about the work below which the run does not build the tree; a
pulsating sphere with a field plane through its centre, the grid scripts/make_sphere_project.py
writes, on which the normal velocity vanishes but for the mesh's asymmetry (the plane is
tilted against the mesh's own planes of symmetry). Every body is closed, and its boundary
values are those of a monopole inside it (at its centre for the pulsating sphere).

  bench/field_fmm_estimate_bench.py --bench-exe build-bench/bench_field_fmm_estimate --json est.json
  bench/field_fmm_estimate_bench.py --bench-exe ... --cases 'head-*' sphere5120-far10-few-ka1 --repeat 5
  bench/field_fmm_estimate_bench.py --fit est.json [more.json ...]
  bench/field_fmm_estimate_bench.py --list
"""
import argparse
import json
import math
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fmm_meshes  # noqa: E402
import head_proxy  # noqa: E402
import make_sphere_project  # noqa: E402

# A coarser estimate to weigh the build's against: its constants for moments, translations,
# an expansion coefficient at a point with its derivative, and its rule: the FMM when the
# direct work is at least GATE and the estimate at most SHARE of it.
REFERENCE = dict(moments=0.25, translations=0.07, values=0.5, direct_sums=1.0, gate=4e6, share=0.5)


# ---------------------------------------------------------------------------------------
# Models and points


def sphere_mesh(level):
    mesh = fmm_meshes.Mesh()
    fmm_meshes.add_sphere(mesh, (0.0, 0.0, 0.0), 1.0, level)
    return mesh


def head_mesh():
    mesh = head_proxy.head_mesh()
    head_proxy.check(mesh)
    return mesh


MESHES = {
    "sphere320": lambda: sphere_mesh(2),
    "sphere1280": lambda: sphere_mesh(3),
    "sphere5120": lambda: sphere_mesh(4),
    "sphere20480": lambda: sphere_mesh(5),
    "head": head_mesh,
}


def shells(radii, nlat, nlon):
    """Points on spheres about the origin: nlat x nlon each, joined into cells (normals)."""
    return (tuple(radii), nlat, nlon)


def plane(inner, outer, rings, sectors, normal):
    """A polar grid of rings x sectors points from `inner` to `outer` about the origin, on
    the plane through it with `normal`, joined into cells."""
    return ("plane", inner, outer, rings, sectors, tuple(normal))


def plane_points(inner, outer, rings, sectors, normal):
    """The points and cells of plane(): make_sphere_project.py's grid on z = 0, turned so
    that z takes the direction `normal`."""
    length = math.sqrt(sum(x * x for x in normal))
    n = [x / length for x in normal]
    u = [n[1], -n[0], 0.0] if abs(n[2]) < 0.9 else [0.0, n[2], -n[1]]
    length = math.sqrt(sum(x * x for x in u))
    u = [x / length for x in u]
    w = [n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]]
    grid, cells = make_sphere_project.polar_grid(inner, outer, rings, sectors)
    points = [tuple(x * u[i] + y * w[i] for i in range(3)) for x, y, _ in grid]
    return points, cells


def near_shells(count, nlat, nlon, inner=1.2, outer=3.0):
    return shells([inner + (outer - inner) * s / max(1, count - 1) for s in range(count)], nlat, nlon)


# Case: mesh, points, frequency (Hz), field order, tolerance, leaf size, max level, rule.
EXAMPLE = dict(tolerance=1e-4, leaf=300, max_level=10, rule=3)


def case(mesh, points, frequency, order, **settings):
    return dict(mesh=mesh, points=points, frequency=frequency, order=order, **{**EXAMPLE, **settings})


def sphere_cases():
    cases = {}
    # Close shells: the FMM's home ground.
    for level, name in ((3, "sphere1280"), (4, "sphere5120"), (5, "sphere20480")):
        for freq, tag in ((55.0, "ka1"), (546.0, "ka10")):
            cases[f"{name}-near-{tag}"] = case(name, near_shells(4, 40, 80), freq, 16)
    cases["sphere5120-near-ka10-o24"] = case("sphere5120", near_shells(4, 40, 80), 546.0, 24)
    cases["sphere5120-near-ka1-leaf60"] = case("sphere5120", near_shells(4, 40, 80), 55.0, 16, leaf=60)
    cases["sphere5120-near-ka1-rule1"] = case("sphere5120", near_shells(4, 40, 80), 55.0, 16, rule=1)
    cases["sphere5120-near-ka1-rule8"] = case("sphere5120", near_shells(4, 40, 80), 55.0, 16, rule=8)
    # Far grids: a sphere of points 2 to 50 body sizes (diameters) away, few and many points.
    for name in ("sphere1280", "sphere5120", "sphere20480"):
        for sizes in (2, 10, 50):
            radius = 2.0 * sizes
            for count, (nlat, nlon) in (("few", (10, 20)), ("many", (50, 100))):
                for freq, tag in ((55.0, "ka1"), (546.0, "ka10")):
                    cases[f"{name}-far{sizes}-{count}-{tag}"] = case(name, shells([radius], nlat, nlon), freq, 16)
    for sizes in (2, 10, 50):
        cases[f"sphere5120-far{sizes}-many-ka10-o24"] = case("sphere5120", shells([2.0 * sizes], 50, 100), 546.0, 24)
    return cases


def head_cases():
    cases = {}
    for freq in (1000.0, 2000.0, 4000.0, 8000.0, 16000.0):
        for order in (24, 40):
            cases[f"head-{freq / 1000:g}k-o{order}"] = case("head", shells([1.2], 40, 40), freq, order)
    # Farther grids and more points.
    for freq in (2000.0, 8000.0):
        cases[f"head-{freq / 1000:g}k-r5-o24"] = case("head", shells([5.0], 40, 40), freq, 24)
        cases[f"head-{freq / 1000:g}k-r1.2-6400-o24"] = case("head", shells([1.2], 80, 80), freq, 24)
    cases["head-4k-o16"] = case("head", shells([1.2], 40, 40), 4000.0, 16)
    return cases


def edge_cases():
    """Models about the gate: direct work of 1e6 to 3e7 rule-point kernels."""
    cases = {}
    for name, nlat, nlon in (("sphere320", 20, 40), ("sphere320", 40, 80), ("sphere320", 60, 120),
                             ("sphere1280", 10, 20), ("sphere1280", 20, 40), ("sphere1280", 40, 40)):
        points = nlat * nlon
        cases[f"{name}-near-{points}"] = case(name, near_shells(2, nlat // 2, nlon), 55.0, 10)
        cases[f"{name}-far10-{points}"] = case(name, shells([20.0], nlat, nlon), 55.0, 10)
    return cases


def symmetry_cases():
    """A field plane through a pulsating sphere: 10,000 points from 1.5 to 5 radii, order 16."""
    cases = {}
    for freq, tag in ((55.0, "ka1"), (546.0, "ka10")):
        cases[f"sphere5120-plane-{tag}"] = case("sphere5120", plane(1.5, 5.0, 100, 100, (0.3, 0.2, 0.93)), freq, 16,
                                                source="centre")
    return cases


CASES = {**sphere_cases(), **head_cases(), **edge_cases(), **symmetry_cases()}


# ---------------------------------------------------------------------------------------
# Running


def case_file(work, setting):
    """The mesh and points of a case, written once into --work."""
    if setting["points"][0] == "plane":
        inner, outer, rings, sectors, normal = setting["points"][1:]
        tag = f"plane{inner:g}_{outer:g}-{rings}x{sectors}-n{'_'.join(f'{x:g}' for x in normal)}"
    else:
        radii, nlat, nlon = setting["points"]
        tag = f"r{'_'.join(f'{r:g}' for r in radii)}-{nlat}x{nlon}"
    path = os.path.join(work, f"{setting['mesh']}-{tag}.txt")
    if os.path.exists(path):
        return path
    mesh = MESHES[setting["mesh"]]()
    if setting["points"][0] == "plane":
        points, cells = plane_points(*setting["points"][1:])
    else:
        points, cells = fmm_meshes.latitude_shells(list(radii), nlat, nlon)
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(f"{len(mesh.nodes)} {len(mesh.triangles)}\n")
        f.writelines(f"{x!r} {y!r} {z!r}\n" for x, y, z in mesh.nodes)
        f.writelines(f"{a} {b} {c}\n" for a, b, c in mesh.triangles)
        f.write(f"{len(points)} {len(cells)}\n")
        f.writelines(f"{x!r} {y!r} {z!r}\n" for x, y, z in points)
        f.writelines(f"{a} {b} {c} {d}\n" for a, b, c, d in cells)
    os.replace(tmp, path)
    return path


def busy_cores(seconds=1.0):
    """The cores' worth of CPU time the machine spent outside idle over `seconds`."""
    def sample():
        values = [int(v) for v in open("/proc/stat").readline().split()[1:]]
        return sum(values), values[3] + values[4]  # all, idle + iowait
    total0, idle0 = sample()
    time.sleep(seconds)
    total1, idle1 = sample()
    return os.cpu_count() * (1.0 - (idle1 - idle0) / max(1, total1 - total0))


def wait_for_quiet(args):
    """Waits (at most --max-wait seconds) until other work takes at most --quiet cores."""
    deadline = time.monotonic() + args.max_wait
    busy = busy_cores()
    while busy > args.quiet and time.monotonic() < deadline:
        time.sleep(5.0)
        busy = busy_cores()
    return busy


def run_case(name, setting, args):
    command = ["flock", args.lock, args.bench_exe, case_file(args.work, setting), repr(setting["frequency"]),
               str(setting["order"]), repr(setting["tolerance"]), str(setting["leaf"]), str(setting["max_level"]),
               str(setting["rule"]), str(args.repeat)] + (["centre"] if setting.get("source") == "centre" else [])
    env = dict(os.environ, OMP_NUM_THREADS=str(args.threads), OMP_WAIT_POLICY="PASSIVE")
    busy = wait_for_quiet(args)
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    figures = {}
    for line in out.splitlines():
        m = re.match(r"(\w+) = (.*)$", line)
        if m and m.group(1).endswith("_hash"):
            figures[m.group(1)] = m.group(2)  # hexadecimal: as text, or digits alone would read as a number
        elif m:
            values = m.group(2).split()
            try:
                figures[m.group(1)] = float(values[0]) if len(values) == 1 else [float(v) for v in values]
            except ValueError:
                pass
    figures["case"] = name
    figures["busy"] = busy
    return figures


def reference_estimate(r):
    """The reference estimate's FMM work, from the parts (full space)."""
    values = REFERENCE["values"] if r["derivative"] else REFERENCE["values"] / 2
    return (REFERENCE["moments"] * r["work_moments"] + REFERENCE["translations"] * r["work_translations"] +
            values * r["work_expansion_values"] + r["work_direct_sums"])


def reference_hands_on(r):
    return r["work_direct"] < REFERENCE["gate"] or reference_estimate(r) > REFERENCE["share"] * r["work_direct"]


def measured_ratio(r):
    pairs = [f / d for f, d in zip(as_list(r["fmm_all"]), as_list(r["direct_all"]))]
    return statistics.median(pairs)


def as_list(v):
    return v if isinstance(v, list) else [v]


def print_row(r, out=sys.stdout):
    reference = reference_estimate(r) / r["work_direct"]
    build = r["work_fmm"] / r["work_direct"]
    decision = lambda hands_on: "D" if hands_on else "F"  # noqa: E731
    print(f"{r['case']:34s} {int(r['elements']):6d} {int(r['points']):6d} {r['work_direct']:9.2e} "
          f"{r['direct_s']:8.3f} {reference:6.2f} {build:6.2f} {measured_ratio(r):6.2f} "
          f"{decision(reference_hands_on(r)):>3s} {decision(r['hands_on']):>3s} "
          f"{r['difference_p']:8.1e} {r['difference_v']:8.1e} {r['busy']:5.1f}", file=out)


HEADER = (f"{'case':34s} {'elem':>6s} {'points':>6s} {'direct W':>9s} {'direct s':>8s} {'est0':>6s} {'est':>6s} "
          f"{'meas':>6s} {'hd0':>3s} {'hd':>3s} {'diff p':>8s} {'diff v':>8s} {'busy':>5s}")


# ---------------------------------------------------------------------------------------
# Fitting


def solve_least_squares(rows, targets, weights):
    """The x minimising sum w (row . x - t)^2, by the normal equations."""
    n = len(rows[0])
    a = [[sum(w * r[i] * r[j] for r, w in zip(rows, weights)) for j in range(n)] for i in range(n)]
    b = [sum(w * r[i] * t for r, t, w in zip(rows, targets, weights)) for i in range(n)]
    for i in range(n):
        pivot = max(range(i, n), key=lambda k: abs(a[k][i]))
        a[i], a[pivot], b[i], b[pivot] = a[pivot], a[i], b[pivot], b[i]
        for k in range(i + 1, n):
            f = a[k][i] / a[i][i]
            a[k] = [x - f * y for x, y in zip(a[k], a[i])]
            b[k] -= f * b[i]
    x = [0.0] * n
    for i in reversed(range(n)):
        x[i] = (b[i] - sum(a[i][j] * x[j] for j in range(i + 1, n))) / a[i][i]
    return x


FIT_PARTS = ["items", "moments", "translations", "expansion_values", "radial_steps", "direct_sums"]
CONSTANTS = ["setup_per_item", "moment_coefficient_per_rule_point", "translation_per_cubed_order",
             "coefficient_per_rule_point", "radial_step_per_rule_point", "direct_sum_per_rule_point"]


def fit(results, least_work):
    """Fits the constants of solver/fmm/expansion_work.h: the FMM's wall time, in units of the
    case's own direct time per rule-point kernel, against the parts of its estimate, relative
    errors weighing alike. Only cases whose direct work is at least `least_work`."""
    rows, targets, cases = [], [], []
    for r in results:
        if r["work_direct"] < least_work:
            continue
        seconds_per_kernel = r["direct_s"] / r["work_direct"]
        row = [r["work_" + part] for part in FIT_PARTS]
        row[3] *= 2.0 if r["derivative"] else 1.0  # the derivative doubles a coefficient
        rows.append(row)
        targets.append(r["fmm_s"] / seconds_per_kernel)
        cases.append(r)
    x = solve_least_squares(rows, targets, [1.0 / t ** 2 for t in targets])
    for name, value in zip(CONSTANTS, x):
        print(f"{name:36s} {value:9.4f}")
    print(f"{'case':34s} {'fit':>6s} {'build':>6s} {'meas':>6s} {'fit/meas':>8s}")
    spread = []
    for r, row, t in zip(cases, rows, targets):
        model = sum(a * b for a, b in zip(row, x))
        spread.append(model / t)
        print(f"{r['case']:34s} {model / r['work_direct']:6.2f} {r['work_fmm'] / r['work_direct']:6.2f} "
              f"{t / r['work_direct']:6.2f} {model / t:8.2f}")
    rms = math.sqrt(sum((q - 1) ** 2 for q in spread) / len(spread))
    print(f"{len(spread)} cases; fit / measured: median {statistics.median(spread):.2f}, from {min(spread):.2f} "
          f"to {max(spread):.2f}, rms {rms:.3f}")


# ---------------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench-exe")
    parser.add_argument("--cases", nargs="+", default=None, help="names, or prefixes ending in '*'")
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--work", default="/tmp/orvanta-field-fmm-estimate", help="folder for the case files")
    parser.add_argument("--lock", default="/tmp/orvanta-bench.lock")
    parser.add_argument("--quiet", type=float, default=1.0,
                        help="before each case, wait until other work takes at most this many cores ...")
    parser.add_argument("--max-wait", type=float, default=120.0, help="... but no longer than this (seconds)")
    parser.add_argument("--json", help="append every case's figures to this file (one JSON object a line)")
    parser.add_argument("--fit", nargs="+", metavar="JSON", help="fit the constants to these files' figures")
    parser.add_argument("--fit-above", type=float, default=4e6,
                        help="fit on the cases whose direct work is at least this (the run's gate)")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        for name in CASES:
            print(name)
        return
    if args.fit:
        results = [json.loads(line) for file in args.fit for line in open(file) if line.strip()]
        fit(results, args.fit_above)
        return
    if not args.bench_exe:
        parser.error("--bench-exe is needed to run the cases")
    os.makedirs(args.work, exist_ok=True)
    names = list(CASES)
    if args.cases:
        names = [n for n in CASES if any(n == c or (c.endswith("*") and n.startswith(c[:-1])) for c in args.cases)]
    print(HEADER, flush=True)
    for name in names:
        r = run_case(name, CASES[name], args)
        print_row(r)
        sys.stdout.flush()
        if args.json:
            with open(args.json, "a") as f:
                f.write(json.dumps(r) + "\n")


if __name__ == "__main__":
    main()
