#!/usr/bin/python3
"""The FMM where it is hard, each case against its reference, on any `solver` binary: cells
large against the wavelength (far field points, high ka, long and spread-out bodies), and
field points by FMM beside a reflecting plane and about a compact source at a very low
frequency.

  bench/large_cells_bench.py --solver build/solver
  bench/large_cells_bench.py --solver /elsewhere/solver --cases ring-10m two-spheres-100m --threads 8
  bench/large_cells_bench.py --list

Two kinds of case:

- boundary: the FMM solve (solver_type 1) of each setting against the dense solve
  (solver_type 3) of the same input. "boundary" is the largest element difference over the
  largest element pressure of the dense solve; two-body cases add "body", the same over the
  elements of the second (rigid) body alone, against its own largest pressure.
- field: the boundary is solved once (the case's solver, no field points), and its
  results, saved as output_result_saved.dat, are evaluated at the field points by
  field-only jobs: once directly (field_fmm_flag 0) and once by FMM (flag 1) at each
  setting's field_expansion_order. "field p" and "field v" are the largest differences of
  the pressure and of the velocity along the point normals over the largest of the direct
  evaluation ("-" where the field has no velocity along the normals); a case with a probe
  point also gives that point's |p| by FMM and directly and their difference over the
  direct one.

What is timed. Every solver run goes through `stdbuf -oL`, so its console lines arrive
as they are written, and each line is stamped when it arrives. A boundary row gives, for
its frequency, the time from the frequency's "Freq. No." line to the next one (or to the
closing "Total CPU time" line) of the FMM run and of the dense run: the whole frequency,
right-hand side, near field, solve and any fallback. A field row gives the time from
"Computing solution at field points" to "Field evaluation is done" of the FMM and of the
direct field-only job: the evaluation alone, without reading the project or writing the
results. "ratio" is FMM over reference (below 1: the FMM is faster); where the direct
evaluation takes milliseconds (the 320-element sphere) it is the ratio of the FMM's fixed
costs (tree, operators) to almost nothing. --threads goes into input.dat and into
OMP_NUM_THREADS. Runs hold the lock file (--lock) while they run, so that benchmarks run
one at a time; other work still loads the machine, so time old and new solvers in turn
and compare ratios.

"status" is the exit status of the runs of the row (FMM, then reference, when they
differ); "warn" counts the console lines of the FMM runs that say "warning", "did not
converge" or "will try" (a fallback), and the first of them is printed under the table.
Project folders and consoles (console.txt) stay in --work for inspection.

Every case is written by the repository: the bundled example (examples/pulsating_sphere)
with one more field point; the spheres and the cylinder by bench/fmm_meshes.py; the head
by bench/head_proxy.py (a stand-in for a scan); the box and the sphere beside a reflecting
plane and the plate at 7.66 Hz by bench/field_fmm_cases.py. The box cases draw their
points with numpy: run this with a python3 that has it (/usr/bin/python3, with Debian's
python3-numpy), or leave them out with --cases.
"""
import argparse
import fcntl
import importlib.util
import math
import os
import re
import shutil
import subprocess
import sys
import time
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import field_fmm_cases  # noqa: E402
import fmm_accuracy_bench  # noqa: E402  (reading output_result.dat, the differences)
import fmm_meshes  # noqa: E402
import head_proxy  # noqa: E402

EXAMPLE = os.path.join(HERE, "..", "examples", "pulsating_sphere")

EXAMPLE_LINE2, EXAMPLE_LINE3 = fmm_meshes.EXAMPLE_FMM
TIGHT_60 = "300 10 60 1.d-6 150000000 300"
MEASURABLE = 1e-3  # seconds: a shorter reference gets no ratio, the stamps being of that grain
RHO_C = 1.21 * 343.0  # the air of every case
WARNING = re.compile(r"warning|did not converge|will try", re.IGNORECASE)


def freq_of_ka(ka, radius=1.0, c=343.0):
    return ka * c / (2 * math.pi * radius)


# ---------------------------------------------------------------------------------------
# Project files


class Project:
    """input.dat and input.fmm of a folder, as lists of lines to edit in place."""

    def __init__(self, folder):
        self.folder = folder
        self.dat = open(os.path.join(folder, "input.dat")).read().split("\n")
        self.fmm = open(os.path.join(folder, "input.fmm")).read().split("\n")

    def save(self):
        with open(os.path.join(self.folder, "input.dat"), "w") as f:
            f.write("\n".join(self.dat))
        with open(os.path.join(self.folder, "input.fmm"), "w") as f:
            f.write("\n".join(self.fmm))

    def frequency_line(self):
        """Index of the frequency line: the plane waves, the sources, the medium, then it."""
        nplane = int(self.dat[4].split()[0])
        sources = self.dat[5 + nplane].split()
        medium = 5 + nplane + 1 + int(sources[0]) + int(sources[1])
        return medium + 1

    def set_job(self, job, solver, threads):
        self.dat[1] = f"{job}  {solver}  {threads}"

    def set_frequencies(self, first, last, count):
        self.dat[self.frequency_line()] = f"{first!r} {last!r} {count} 0 0"

    def block(self, heading):
        """Index of the first line after the block heading that starts with `heading`."""
        return next(i for i, line in enumerate(self.dat) if line.startswith(heading)) + 1

    def counts(self):
        return [int(v) for v in self.dat[3].split()[:5]]

    def add_field_point(self, p):
        """One more field point, after the last one, in no cell."""
        counts = self.counts()
        self.dat.insert(self.block("$ Field Points") + counts[2], f"{counts[2] + 1} {p[0]!r} {p[1]!r} {p[2]!r}")
        counts[2] += 1
        self.dat[3] = " ".join(str(c) for c in counts)

    def drop_field_points(self):
        """The same model without field points or cells."""
        counts = self.counts()
        if counts[2] == 0:
            return
        self.dat[3] = f"{counts[0]} {counts[1]} 0 0 {counts[4]}"
        start = self.block("$ Field Points") - 1
        end = next(i for i in range(start, len(self.dat)) if self.dat[i].startswith("$ End"))
        del self.dat[start:end]

    def set_fmm(self, line2=None, field_flag=None, field_order=None):
        if line2 is not None:
            self.fmm[1] = line2
        values = self.fmm[2].split()
        if field_flag is not None:
            values[3] = str(field_flag)
        if field_order is not None:
            values[4] = str(field_order)
        self.fmm[2] = " ".join(values)


# ---------------------------------------------------------------------------------------
# Making the cases' projects. Each maker writes a complete project into `folder`.


def example_point(x, frequency=250.0):
    """The bundled example with one more field point, number 97, at (x, 0, 0)."""
    def make(folder, args):
        for file in ("input.dat", "input.fmm"):
            shutil.copy(os.path.join(EXAMPLE, file), folder)
        project = Project(folder)
        project.add_field_point((x, 0.0, 0.0))
        project.set_frequencies(frequency, frequency, 1)
        project.save()
    return make


def sphere(level):
    """A unit icosphere of 20 4^level elements about the origin."""
    mesh = fmm_meshes.Mesh()
    fmm_meshes.add_sphere(mesh, (0.0, 0.0, 0.0), 1.0, level)
    return mesh


def pulsating_sphere_ring(radius):
    """The bundled example's sphere (320 elements, v = 1, solved densely) with 72 points on a
    circle of `radius` in the plane z = 0, at 50, 150 and 250 Hz."""
    def make(folder, args):
        points = [(radius * math.cos(2 * math.pi * j / 72), radius * math.sin(2 * math.pi * j / 72), 0.0)
                  for j in range(72)]
        fmm_meshes.write_input(folder, f"pulsating sphere, 72 points at {radius:g} m", sphere(2), points, solver=3,
                               frequencies=(50.0, 250.0, 3), velocity=1.0)
    return make


def rigid_sphere(level, frequency, points=()):
    """A rigid unit icosphere under the plane wave of fmm_meshes, solved densely where it
    has field points and by FMM where not."""
    def make(folder, args):
        mesh = sphere(level)
        fmm_meshes.write_input(folder, f"rigid sphere, {len(mesh.triangles)} elements", mesh, points,
                               solver=3 if points else 1, waves=[fmm_meshes.PLANE_WAVE],
                               frequencies=(frequency, frequency, 1))
    return make


def two_spheres(distance):
    """Two unit spheres of 320 elements, the second (rigid) one `distance` from the first
    (pulsating, v = 1) along x, at 50, 150 and 250 Hz."""
    def make(folder, args):
        mesh = sphere(2)
        fmm_meshes.add_sphere(mesh, (distance, 0.0, 0.0), 1.0, 2)
        fmm_meshes.write_input(folder, f"two spheres {distance:g} m apart", mesh, frequencies=(50.0, 250.0, 3),
                               velocity=[1.0] * 320 + [0.0] * 320)
    return make


def long_cylinder(folder, args):
    """A rigid closed cylinder 20 m long of radius 0.25 m, 4,896 elements, under a plane wave
    along (0, 0.3, 1), at 100 and 250 Hz."""
    mesh = fmm_meshes.Mesh()
    fmm_meshes.add_cylinder(mesh, 0.25, 20.0, 16, 150)
    fmm_meshes.write_input(folder, "rigid cylinder 20 m x 0.5 m", mesh, waves=[(1.0, (0.0, 0.3, 1.0))],
                           frequencies=(100.0, 250.0, 2))


def head(frequency, ears=None, field_radius=1.0, field_n=12):
    """The head proxy (16,820 elements), its boundary solved by FMM, field points on a sphere."""
    def make(folder, args):
        mesh = head_proxy.head_mesh()
        head_proxy.check(mesh)
        points, cells = fmm_meshes.sphere_grid(field_radius, field_n)
        head_proxy.write_project(folder, mesh, frequency, solver=1, ears=ears,
                                 fmm=(EXAMPLE_LINE2, EXAMPLE_LINE3), points=points, cells=cells)
    return make


def pulsating_sphere_shells(level, frequency, radii, nlat, nlon):
    """A pulsating unit icosphere (v = 1, solved by FMM) inside shells of field points."""
    def make(folder, args):
        mesh = fmm_meshes.Mesh()
        fmm_meshes.add_sphere(mesh, (0.0, 0.0, 0.0), 1.0, level)
        points, cells = fmm_meshes.latitude_shells(radii, nlat, nlon)
        settings = SimpleNamespace(body="Pulsating sphere", solver=1, threads=0, velocity=1.0, freq=[frequency],
                                   hbie=1, fmm=(EXAMPLE_LINE2, EXAMPLE_LINE3))
        fmm_meshes.write_project(folder, mesh, settings, points, cells)
    return make


def written_by(write, **settings):
    """The maker of a case of bench/field_fmm_cases.py: `write` with `settings`."""
    def make(folder, args):
        write(folder, **settings)
    return make


def box_beside_plane(cluster_y):
    return written_by(field_fmm_cases.box_beside_plane, cluster_y=cluster_y)


# ---------------------------------------------------------------------------------------
# The cases. Field settings: (label, field_expansion_order). Boundary settings:
# (label, input.fmm line 2). `probe`: a 0-based field point reported on its own;
# `body`: the 0-based element range of the second body; `numpy`: the maker needs numpy.

SHELL_RADII = [1.2 + 1.8 * s / 9 for s in range(10)]
POINTS_R15 = fmm_meshes.latitude_shells([1.5], 10, 20)[0]  # 200 points on r = 1.5, in no cell

CASES = {
    "example-30m": dict(kind="field", make=example_point(30.0), probe=96, settings=[
        ("order 40", 40)]),
    "example-100m": dict(kind="field", make=example_point(100.0), probe=96, settings=[
        ("order 40", 40)]),
    "example-3m": dict(kind="field", make=example_point(3.0), probe=96, settings=[
        ("order 10", 10)]),
    "ring-10m": dict(kind="field", make=pulsating_sphere_ring(10.0), settings=[
        ("order 10", 10),
        ("order 40", 40)]),
    "ring-30m": dict(kind="field", make=pulsating_sphere_ring(30.0), settings=[
        ("order 40", 40)]),
    "head-2k": dict(kind="field", make=head(2000.0), settings=[
        ("order 10", 10), ("order 24", 24), ("order 40", 40)]),
    "head-6k": dict(kind="field", make=head(6000.0), settings=[
        ("order 10", 10), ("order 24", 24), ("order 40", 40)]),
    "hrtf-1m": dict(kind="field", make=head(2000.0, ears=1.0), settings=[
        ("order 10", 10), ("order 24", 24), ("order 40", 40)]),
    "hrtf-2m": dict(kind="field", make=head(2000.0, ears=1.0, field_radius=2.0), settings=[
        ("order 10", 10), ("order 24", 24), ("order 40", 40)]),
    "sphere1280-ka10": dict(kind="field", make=rigid_sphere(3, freq_of_ka(10.0), POINTS_R15), settings=[
        ("order 10", 10), ("order 16", 16), ("order 24", 24)]),
    "sphere1280-ka20": dict(kind="field", make=rigid_sphere(3, freq_of_ka(20.0), POINTS_R15), settings=[
        ("order 10", 10), ("order 16", 16), ("order 24", 24)]),
    "two-spheres-30m": dict(kind="boundary", make=two_spheres(30.0), body=(320, 640), settings=[
        ("example", EXAMPLE_LINE2),
        ("order 60 tol 1e-6", TIGHT_60)]),
    "two-spheres-100m": dict(kind="boundary", make=two_spheres(100.0), body=(320, 640), settings=[
        ("example", EXAMPLE_LINE2),
        ("order 60 tol 1e-6", TIGHT_60)]),
    "long-cylinder": dict(kind="boundary", make=long_cylinder, settings=[
        ("example", EXAMPLE_LINE2),
        ("order 30", "300 10 30 1.d-4 150000000 300"),
        ("order 60 tol 1e-6", TIGHT_60)]),
    "sphere5120-ka20": dict(kind="boundary", make=rigid_sphere(4, freq_of_ka(20.0)), settings=[
        ("example", EXAMPLE_LINE2),
        ("order 24", "300 10 24 1.d-4 150000000 300")]),
    "sphere5120-ka14": dict(kind="boundary", make=rigid_sphere(4, freq_of_ka(14.0)), settings=[
        ("example", EXAMPLE_LINE2)]),
    "sphere20480-100k": dict(kind="field", make=pulsating_sphere_shells(5, 100.0, SHELL_RADII, 100, 100), settings=[
        ("order 10", 10), ("order 16", 16)]),
    "box-plane": dict(kind="field", make=box_beside_plane(-6.0), numpy=True, probe=147, settings=[
        ("order 16 tol 1e-6", 16)]),
    "box-plane-cluster-5": dict(kind="field", make=box_beside_plane(-5.0), numpy=True, settings=[
        ("order 16 tol 1e-6", 16)]),
    "box-plane-cluster-5.05": dict(kind="field", make=box_beside_plane(-5.05), numpy=True, settings=[
        ("order 16 tol 1e-6", 16)]),
    "box-plane-cluster-5.2": dict(kind="field", make=box_beside_plane(-5.2), numpy=True, settings=[
        ("order 16 tol 1e-6", 16)]),
    "sphere-speck-plane": dict(kind="field", make=written_by(field_fmm_cases.sphere_and_speck), settings=[
        ("order 16", 16)]),
    "plate-7.66hz": dict(kind="field", make=written_by(field_fmm_cases.plate_patch), settings=[
        ("example (order 10)", 10), ("order 16", 16),
        ("order 20", 20)]),
}


# ---------------------------------------------------------------------------------------
# Running the solver


def run_solver(folder, args):
    """Runs the solver on `folder`; returns its status, its console lines stamped with the
    seconds since the run started, and the lines that warn."""
    env = dict(os.environ, OMP_NUM_THREADS=str(args.threads))
    env.setdefault("OMP_WAIT_POLICY", "PASSIVE")  # as the solver would set it, without its restart
    command = ["stdbuf", "-oL", args.solver]
    lock = open(args.lock, "a") if args.lock else None
    try:
        if lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
        start = time.monotonic()
        proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, env=env, cwd=folder)
        proc.stdin.write(f"'{os.path.abspath(folder)}'\n")
        proc.stdin.close()
        lines = [(time.monotonic() - start, line.rstrip("\n")) for line in proc.stdout]
        status = proc.wait()
        wall = time.monotonic() - start
    finally:
        if lock:
            lock.close()
    with open(os.path.join(folder, "console.txt"), "w") as f:
        f.write("".join(f"{t:10.3f}  {line}\n" for t, line in lines))
    warnings = [line.strip() for _, line in lines if WARNING.search(line)]
    return SimpleNamespace(status=status, lines=lines, wall=wall, warnings=warnings, folder=folder)


def frequencies(run):
    return [float(m.group(1).replace("D", "E")) for _, line in run.lines
            if (m := re.search(r"f =\s*([-+\d.D]+)", line)) and "Freq. No." in line]


def frequency_seconds(run):
    """Per frequency: from its "Freq. No." line to the next one or to the closing times."""
    marks = [t for t, line in run.lines if "Freq. No." in line]
    end = next((t for t, line in run.lines if "Total CPU time" in line), run.wall)
    return [b - a for a, b in zip(marks, marks[1:] + [end])]


def field_seconds(run):
    """Per frequency: the field evaluation, from its first line to its last."""
    starts = [t for t, line in run.lines if "Computing solution at field points" in line]
    ends = [t for t, line in run.lines if "Field evaluation is done" in line]
    return [b - a for a, b in zip(starts, ends)]


def tables(run):
    path = os.path.join(run.folder, "output_result.dat")
    return fmm_accuracy_bench.read_tables(path) if run.status == 0 and os.path.exists(path) else []


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


# ---------------------------------------------------------------------------------------
# The two kinds of case. Each returns its rows: dicts of the table's columns.


def largest_difference(a, b):
    return fmm_accuracy_bench.differences(a, b)[0] if a and b and len(a) == len(b) else float("nan")


def job_folders(name, case, args):
    """Writes the case's project once, into NAME/input; the returned function makes a
    fresh job folder with a copy of it."""
    root = os.path.join(args.work, name)
    template = fresh_folder(os.path.join(root, "input"))
    case["make"](template, args)

    def job(tag):
        folder = fresh_folder(os.path.join(root, tag))
        for file in ("input.dat", "input.fmm"):
            shutil.copy(os.path.join(template, file), folder)
        return folder
    return job


def boundary_case(name, case, args):
    job = job_folders(name, case, args)
    reference = job("dense")
    project = Project(reference)
    project.set_job("Complete", 3, args.threads)
    project.save()
    ref_run = run_solver(reference, args)
    ref_tables, ref_seconds = tables(ref_run), frequency_seconds(ref_run)
    rows = []
    for s, (label, line2) in enumerate(case["settings"]):
        folder = job(f"fmm-{s + 1}")
        project = Project(folder)
        project.set_job("Complete", 1, args.threads)
        project.set_fmm(line2=line2)
        project.save()
        run = run_solver(folder, args)
        fmm_tables, seconds = tables(run), frequency_seconds(run)
        for i, f in enumerate(frequencies(ref_run)):
            a = fmm_tables[i]["boundary"] if i < len(fmm_tables) else []
            b = ref_tables[i]["boundary"] if i < len(ref_tables) else []
            row = dict(case=name, setting=label, freq=f, boundary=largest_difference(a, b),
                       status=status_of(run, ref_run), warn=run.warnings,
                       time=(pick(seconds, i), pick(ref_seconds, i)))
            if "body" in case:
                lo, hi = case["body"]
                row["body"] = largest_difference(a[lo:hi], b[lo:hi])
            rows.append(row)
    return rows


def field_case(name, case, args):
    job = job_folders(name, case, args)
    solve = job("solve")
    project = Project(solve)
    solver_type = int(project.dat[1].split()[1])
    project.set_job("Complete", solver_type, args.threads)
    project.drop_field_points()
    project.save()
    solve_run = run_solver(solve, args)
    if solve_run.status != 0:
        return [dict(case=name, setting=label, freq=float("nan"), status=str(solve_run.status),
                     warn=solve_run.warnings) for label, _ in case["settings"]]

    def field_job(tag, flag, order):
        folder = job(tag)
        shutil.copy(os.path.join(solve, "output_result.dat"), os.path.join(folder, "output_result_saved.dat"))
        project = Project(folder)
        project.set_job("Field", solver_type, args.threads)
        project.set_fmm(field_flag=flag, field_order=order)
        project.save()
        return run_solver(folder, args)

    direct = field_job("direct", 0, None)
    direct_tables, direct_seconds = tables(direct), field_seconds(direct)
    rows = []
    for label, order in case["settings"]:
        run = field_job(f"fmm-order-{order}", 1, order)
        fmm_tables, seconds = tables(run), field_seconds(run)
        for i, f in enumerate(frequencies(solve_run)):
            a = fmm_tables[i] if i < len(fmm_tables) else {"p": [], "v": []}
            b = direct_tables[i] if i < len(direct_tables) else {"p": [], "v": []}
            row = dict(case=name, setting=label, freq=f, field_p=largest_difference(a["p"], b["p"]),
                       status=status_of(run, direct), warn=solve_run.warnings + run.warnings,
                       time=(pick(seconds, i), pick(direct_seconds, i)))
            # Velocities along the normals count where they are more than rounding: a field of
            # 1e-6 of the pressure's over rho c is none (points in no cell, or normals across the wave).
            if b["v"] and max(abs(v) for v in b["v"]) > 1e-6 * max(abs(p) for p in b["p"]) / RHO_C:
                row["field_v"] = largest_difference(a["v"], b["v"])
            if "probe" in case and len(a["p"]) > case["probe"] and len(b["p"]) > case["probe"]:
                k = case["probe"]
                row["probe"] = (abs(a["p"][k]), abs(b["p"][k]), abs(a["p"][k] - b["p"][k]) / abs(b["p"][k]))
            rows.append(row)
    return rows


def pick(values, i):
    return values[i] if i < len(values) else float("nan")


def status_of(run, reference):
    return str(run.status) if run.status == reference.status else f"{run.status}/{reference.status}"


# ---------------------------------------------------------------------------------------
# The table


COLUMNS = ("case", "setting", "f (Hz)", "boundary", "body", "field p", "field v", "probe |p| FMM / ref (diff)",
           "status", "warn", "FMM s", "ref s", "ratio")


def cells(row):
    def g(x):
        return "-" if x is None or x != x else f"{x:.2e}"

    fmm_s, ref_s = row.get("time", (float("nan"), float("nan")))
    probe = row.get("probe")
    return (row["case"], row["setting"], f"{row['freq']:.1f}", g(row.get("boundary")), g(row.get("body")),
            g(row.get("field_p")), g(row.get("field_v")),
            f"{probe[0]:.3g} / {probe[1]:.3g} ({probe[2]:.2e})" if probe else "-",
            row["status"], str(len(row["warn"])), f"{fmm_s:.3g}", f"{ref_s:.3g}",
            f"{fmm_s / ref_s:.2f}" if ref_s >= MEASURABLE else "-")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver", help="the solver executable")
    parser.add_argument("--cases", nargs="+", default=list(CASES), metavar="NAME")
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--work", default="large-cells-work", help="scratch folder for the projects")
    parser.add_argument("--lock", default="/tmp/orvanta-bench.lock", help="lock file held by each run ('' for none)")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    args = parser.parse_args()
    if args.list:
        for name, case in CASES.items():
            print(f"{name} ({case['kind']}): " + "; ".join(s[0] for s in case["settings"]))
        return
    if not args.solver:
        parser.error("--solver is needed")
    unknown = [name for name in args.cases if name not in CASES]
    if unknown:
        parser.error(f"unknown cases: {' '.join(unknown)} (--list shows them)")
    drawn = [name for name in args.cases if CASES[name].get("numpy")]
    if drawn and importlib.util.find_spec("numpy") is None:
        parser.error(f"the cases {' '.join(drawn)} draw their points with numpy, which {sys.executable} lacks "
                     "(Debian's python3-numpy is for /usr/bin/python3); or leave them out with --cases")
    args.solver = os.path.abspath(args.solver)
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)

    print(f"solver {args.solver}, {args.threads} threads, projects in {args.work}")
    print("| " + " | ".join(COLUMNS) + " |")
    print("|" + "---|" * len(COLUMNS), flush=True)
    warnings = []
    start = time.monotonic()
    for name in args.cases:
        case_start = time.monotonic()
        kind = {"field": field_case, "boundary": boundary_case}[CASES[name]["kind"]]
        for row in kind(name, CASES[name], args):
            print("| " + " | ".join(cells(row)) + " |", flush=True)
            if row["warn"]:
                warnings.append(f"{row['case']} {row['setting']}: {row['warn'][0]}")
        print(f"<!-- {name}: {time.monotonic() - case_start:.1f} s -->", flush=True)
    for line in dict.fromkeys(warnings):
        print("warning: " + line)
    print(f"whole benchmark: {time.monotonic() - start:.1f} s")


if __name__ == "__main__":
    main()
