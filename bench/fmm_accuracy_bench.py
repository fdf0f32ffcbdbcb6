#!/usr/bin/env python3
"""Accuracy of the fast multipole solve and field points where meshes are unkind.

Each case writes a project with bench/fmm_meshes.py, solves it with `solver` by the FMM
(solver_type 1) and by a reference (the dense solve, the ACA solve, or the FMM over leaves
of 1,000 elements where the dense matrix would not fit), and reports, per frequency, the
largest element difference over the largest element pressure and the rms difference over
the rms pressure. With field points it also evaluates them by FMM and directly on the
FMM's boundary solution (a field-only job on the saved results) and reports the largest
difference of the pressure and of the normal velocity over their largest values, for
each `field_expansion_order` asked.

  bench/fmm_accuracy_bench.py --solver BUILD/solver --cases graded-cube sphere80 thin-box
  bench/fmm_accuracy_bench.py --solver BUILD/solver --list

Run it under `flock /tmp/orvanta-bench.lock` when times matter.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MESHES = os.path.join(HERE, "fmm_meshes.py")
EXAMPLE_FMM = ["300 10 16 1.d-4 150000000 300", "100000 50000 50 0 10"]
BIG_LEAF_FMM = ["1000 10 16 1.d-4 400000000 300", "100000 50000 50 0 10"]
# The FMM at a tolerance of 1e-6 and order 24: 4.3e-5 from the dense solve on the thin box
# of 16,896 elements, where leaves of 1,000 are 6.0e-4 from it.
TIGHT_FMM = ["300 10 24 1.d-6 150000000 300", "100000 50000 50 0 10"]

# name: (mesh arguments, reference, field orders). Reference "dense", "aca", "leaf1000" or
# "tight" (the FMM at tolerance 1e-6 and order 24), the last two where dense does not fit.
CASES = {
    "graded-cube": (["graded-cube", "--fine", "48", "--coarse", "2", "--freq", "300"], "dense", []),
    "graded-cube-150": (["graded-cube", "--fine", "48", "--coarse", "2", "--freq", "150"], "dense", []),
    "graded-cube-field": (["graded-cube", "--fine", "48", "--coarse", "2", "--freq", "300", "--field-shell",
                           "0.05", "40"], "dense", [10, 16, 24]),
    "graded-cube-near-field": (["graded-cube", "--fine", "48", "--coarse", "2", "--freq", "300", "--field-offset",
                                "0.05"], None, [10, 16, 24]),
    "patch-cube": (["patch-cube", "--fine", "24", "--coarse", "1", "--freq", "150", "600"], "dense", []),
    "graded-plate": (["graded-plate", "--fine", "40", "--coarse", "2", "--thickness", "0.1", "--freq", "150",
                      "600"], "dense", []),
    "graded-sphere": (["graded-sphere", "--fine", "5", "--coarse", "1", "--freq", "100", "400"], "dense", []),
    "sphere80": (["sphere", "--level", "1", "--velocity", "1", "--freq", "50", "100", "150", "200", "250"],
                 "dense", []),
    "sphere320": (["sphere", "--level", "2", "--velocity", "1", "--freq", "50", "100", "150", "200", "250"],
                  "dense", []),
    "thin-box": (["thin-box", "--fine", "64", "--freq", "163.8"], "dense", []),
    "thin-box-4x": (["thin-box", "--fine", "64", "--freq", "655.2"], "dense", []),
    "thin-box-fine": (["thin-box", "--fine", "128", "--freq", "163.8"], "tight", []),
    "triangle": (["triangle", "--field-points", "nodes-and-above", "--freq", "300"], None, [10, 24]),
}


def read_tables(path):
    """Per frequency: the boundary pressures and the field pressures and velocities."""
    number = r"([-+]?\d*\.\d+E[-+]\d+)"
    pair = re.compile(r"\(\s*" + number + r",\s*" + number + r"\)")
    freqs = []
    table = None
    with open(path) as f:
        for line in f:
            if "Freq. No." in line:
                freqs.append({"boundary": [], "p": [], "v": []})
            elif "Solution on the Boundary" in line:
                table = "boundary"
            elif "Solution at the Field Points" in line:
                table = "field"
            elif table and freqs:
                values = [complex(float(a), float(b)) for a, b in pair.findall(line)]
                if len(values) >= 2 and line.split()[0].isdigit():
                    if table == "boundary":
                        freqs[-1]["boundary"].append(values[0])
                    else:
                        freqs[-1]["p"].append(values[0])
                        freqs[-1]["v"].append(values[1])
                elif not line.strip() and table == "field" and freqs[-1]["p"]:
                    table = None
    return freqs


def differences(a, b):
    """Largest |a - b| over the largest |b|, and rms(a - b) over rms(b)."""
    if not b:
        return float("nan"), float("nan")
    top = max(abs(x) for x in b) or 1.0
    worst = max(abs(x - y) for x, y in zip(a, b)) / top
    rms = (sum(abs(x - y) ** 2 for x, y in zip(a, b)) / max(sum(abs(y) ** 2 for y in b), 1e-300)) ** 0.5
    return worst, rms


def run(solver, folder, threads):
    start = time.monotonic()
    env = dict(os.environ)
    if threads:
        env["OMP_NUM_THREADS"] = str(threads)
    proc = subprocess.run([solver], input=f"'{folder}'\n", text=True, capture_output=True, env=env)
    elapsed = time.monotonic() - start
    with open(os.path.join(folder, "console.txt"), "w") as f:
        f.write(proc.stdout)
    if proc.returncode != 0:
        raise RuntimeError(f"solver failed on {folder} with status {proc.returncode}:\n{proc.stdout[-2000:]}")
    fell_back = "did not converge" in proc.stdout
    return elapsed, fell_back


def set_line(path, number, text):
    """Replaces line `number` (from 0) of the file at `path` with `text`."""
    with open(path) as f:
        lines = f.read().split("\n")
    lines[number] = text
    with open(path, "w") as f:
        f.write("\n".join(lines))


def make(folder, mesh_args, solver_type, fmm, threads):
    subprocess.run([sys.executable, MESHES, folder] + mesh_args +
                   ["--solver", str(solver_type), "--threads", str(threads), "--fmm", fmm[0], fmm[1]],
                   check=True, stdout=subprocess.DEVNULL)


def field_line(fmm, flag, order):
    values = fmm[1].split()
    values[3], values[4] = str(flag), str(order)
    return " ".join(values)


def run_case(name, args, work):
    mesh_args, reference, field_orders = CASES[name]
    fmm = [args.fmm_line2 or EXAMPLE_FMM[0], EXAMPLE_FMM[1]]
    folder = os.path.join(work, name + "-fmm")
    make(folder, mesh_args, 1, [fmm[0], field_line(fmm, 1 if field_orders else 0, field_orders[0] if field_orders
                                                  else 10)], args.threads)
    seconds, fell_back = run(args.solver, folder, args.threads)
    fmm_tables = read_tables(os.path.join(folder, "output_result.dat"))
    report = [f"{name}: FMM run {seconds:.2f} s" + (" (FELL BACK)" if fell_back else "")]
    if reference:
        ref_folder = os.path.join(work, name + "-" + reference)
        solver_type = {"dense": 3, "aca": 2, "leaf1000": 1, "tight": 1}[reference]
        ref_fmm = {"leaf1000": BIG_LEAF_FMM, "tight": TIGHT_FMM}.get(reference, fmm)
        make(ref_folder, mesh_args, solver_type, ref_fmm, args.threads)
        ref_seconds, _ = run(args.solver, ref_folder, args.threads)
        ref_tables = read_tables(os.path.join(ref_folder, "output_result.dat"))
        report[0] += f", {reference} run {ref_seconds:.2f} s"
        for i, (a, b) in enumerate(zip(fmm_tables, ref_tables)):
            worst, rms = differences(a["boundary"], b["boundary"])
            report.append(f"  frequency {i + 1}: boundary against {reference}: largest {worst:.2e}, rms {rms:.2e}")
    for order in field_orders:
        # The FMM's boundary solution, evaluated again by FMM at `order` and directly.
        results = {}
        for flag in (1, 0):
            field_folder = os.path.join(work, f"{name}-field-{flag}-{order}")
            shutil.rmtree(field_folder, ignore_errors=True)
            shutil.copytree(folder, field_folder)
            shutil.copy(os.path.join(folder, "output_result.dat"),
                        os.path.join(field_folder, "output_result_saved.dat"))
            set_line(os.path.join(field_folder, "input.dat"), 1, f"Field  1  {args.threads}")
            set_line(os.path.join(field_folder, "input.fmm"), 2, field_line(fmm, flag, order))
            run(args.solver, field_folder, args.threads)
            results[flag] = read_tables(os.path.join(field_folder, "output_result.dat"))
        for i, (a, b) in enumerate(zip(results[1], results[0])):
            p_worst, _ = differences(a["p"], b["p"])
            v_worst, _ = differences(a["v"], b["v"])
            report.append(f"  frequency {i + 1}: field order {order} against direct: pressure {p_worst:.2e}, "
                          f"velocity {v_worst:.2e}")
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver", required=True, help="the solver executable")
    parser.add_argument("--cases", nargs="+", default=[])
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--fmm-line2", default=None, help="input.fmm line 2 instead of the example's")
    parser.add_argument("--keep", default=None, help="keep the project folders here")
    args = parser.parse_args()
    if args.list:
        for name, (mesh_args, reference, orders) in CASES.items():
            print(f"{name}: {' '.join(mesh_args)}; reference {reference}; field orders {orders}")
        return
    args.solver = os.path.abspath(args.solver)
    work = args.keep or tempfile.mkdtemp(prefix="fmm-accuracy-")
    os.makedirs(work, exist_ok=True)
    try:
        for name in args.cases:
            print("\n".join(run_case(name, args, work)), flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
