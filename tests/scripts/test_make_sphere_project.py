#!/usr/bin/env python3
"""scripts/make_sphere_project.py: the bundled example as it was written, the field rings
asked for (one ring included), refusals with a message where it would write no point or
cells of zero area, and a rigid sphere in a plane wave that the solver (ORVANTA_SOLVER_EXE)
solves to the series solution."""
import math
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "make_sphere_project.py")
sys.path.insert(0, os.path.join(ROOT, "bench"))
import burton_miller_cases  # noqa: E402  (the result reader)
import rigid_sphere_series  # noqa: E402  (the series solution)


def make(folder, *options):
    return subprocess.run([sys.executable, SCRIPT, folder, *options], capture_output=True, text=True)


def model(folder):
    """The header lines, field points and field cells (1-based) of the folder's input.dat."""
    with open(os.path.join(folder, "input.dat")) as f:
        lines = f.read().splitlines()
    points, cells, block = [], [], None
    for line in lines:
        if line.startswith("$"):
            block = line
        elif block == "$ Field Points":
            points.append([float(v) for v in line.split()[1:4]])
        elif block == "$ Field Cells":
            cells.append([int(v) for v in line.split()[1:5]])
    return lines[:lines.index("$ Nodes:")], points, cells


def quad_area(corners):
    """Area of a planar quadrilateral in z = 0 (shoelace)."""
    return 0.5 * abs(sum(corners[i][0] * corners[i - 3][1] - corners[i - 3][0] * corners[i][1] for i in range(4)))


class MakeSphereProject(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.work.cleanup()

    def folder(self, name):
        return os.path.join(self.work.name, name)

    def test_bundled_example_byte_for_byte(self):
        out = self.folder("example")
        made = make(out, "--level", "2", "--solver", "3", "--field-rings", "4", "--hbie", "1")
        self.assertEqual(made.returncode, 0, made.stderr)
        for name in ("input.dat", "input.fmm"):
            with open(os.path.join(out, name), "rb") as written, \
                    open(os.path.join(ROOT, "examples", "pulsating_sphere", name), "rb") as bundled:
                self.assertEqual(written.read(), bundled.read(), name)

    def test_field_rings(self):
        # rings, sectors, inner, outer (sphere radii), the radii of the rings written, cells
        cases = [
            ("no ring", 0, 24, 1.5, 5.0, [], 0),
            ("one ring, at the inner radius", 1, 12, 2.0, 5.0, [2.0], 0),
            ("one ring of one point", 1, 1, 3.0, 3.0, [3.0], 0),
            ("two rings", 2, 8, 1.5, 5.0, [1.5, 5.0], 8),
            ("four rings, outward", 4, 24, 1.5, 5.0, [1.5, 1.5 + 3.5 / 3, 1.5 + 7.0 / 3, 5.0], 72),
            ("three rings, inward", 3, 6, 4.0, 2.0, [4.0, 3.0, 2.0], 12),
        ]
        for name, rings, sectors, inner, outer, radii, ncell in cases:
            with self.subTest(name):
                out = self.folder(f"rings_{rings}_{sectors}_{inner}")
                made = make(out, "--level", "0", "--radius", "0.5", "--field-rings", str(rings), "--field-sectors",
                            str(sectors), "--field-inner", str(inner), "--field-outer", str(outer))
                self.assertEqual(made.returncode, 0, made.stderr)
                header, points, cells = model(out)
                self.assertEqual(header[3].split()[:5], ["20", "12", str(len(radii) * sectors), str(ncell), "1"])
                self.assertEqual(len(points), len(radii) * sectors)
                self.assertEqual(len(cells), ncell)
                for i, p in enumerate(points):
                    self.assertAlmostEqual(math.hypot(p[0], p[1]), 0.5 * radii[i // sectors], places=12)
                    self.assertEqual(p[2], 0.0)
                for c in cells:
                    self.assertGreater(quad_area([points[v - 1] for v in c]), 1e-3, c)

    def test_field_latlong(self):
        out = self.folder("latlong")
        made = make(out, "--level", "0", "--radius", "0.5", "--field-latlong", "4", "6", "--field-inner", "2")
        self.assertEqual(made.returncode, 0, made.stderr)
        header, points, cells = model(out)
        self.assertEqual(header[3].split()[:5], ["20", "12", "24", "18", "1"])
        self.assertEqual(len(points), 24)
        for i, p in enumerate(points):
            self.assertAlmostEqual(math.sqrt(sum(x * x for x in p)), 1.0, places=12)
            # latitude i // 6 from +z
            self.assertAlmostEqual(math.acos(p[2]), math.pi * (i // 6 + 0.5) / 4, places=12)
        for c in cells:
            a, b, d, e = ([points[v - 1][k] for k in range(3)] for v in c)
            u = [d[k] - a[k] for k in range(3)]
            w = [e[k] - b[k] for k in range(3)]
            cross = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
            self.assertGreater(0.5 * math.sqrt(sum(x * x for x in cross)), 1e-3, c)
        # the last longitude joins the first
        self.assertIn([6, 1, 7, 12], [list(c) for c in cells])

    def test_refusals_name_the_option_and_write_nothing(self):
        cases = [
            (["--field-rings", "2", "--field-inner", "3", "--field-outer", "3"], "--field-inner and --field-outer"),
            (["--field-rings", "5", "--field-inner", "2", "--field-outer", "2"], "zero area"),
            (["--field-rings", "2", "--field-sectors", "2"], "--field-sectors 3 or more"),
            (["--field-rings", "1", "--field-sectors", "0"], "--field-sectors"),
            (["--field-rings", "-1"], "--field-rings"),
            (["--field-latlong", "1", "6"], "--field-latlong"),
            (["--field-latlong", "4", "6", "--field-rings", "2"], "exclude each other"),
            (["--plane-wave", "0", "0", "0"], "--plane-wave"),
            (["--radius", "0"], "--radius"),
        ]
        for options, words in cases:
            with self.subTest(" ".join(options)):
                out = self.folder("refused")
                made = make(out, *options)
                self.assertEqual(made.returncode, 2)
                self.assertIn(words, made.stderr)
                self.assertFalse(os.path.exists(out))

    def test_plane_wave_header_and_rigid_default(self):
        cases = [
            ("rigid by default", [], "0.000000e+00"),
            ("a velocity of its own", ["--velocity", "0.5"], "5.000000e-01"),
        ]
        for name, options, velocity in cases:
            with self.subTest(name):
                out = self.folder("wave_" + str(len(options)))
                made = make(out, "--level", "0", "--plane-wave", "0.3", "0.2", "-1", *options)
                self.assertEqual(made.returncode, 0, made.stderr)
                with open(os.path.join(out, "input.dat")) as f:
                    lines = f.read().splitlines()
                self.assertTrue(lines[0].startswith("Sphere in a plane wave along (0.3, 0.2, -1)"), lines[0])
                self.assertEqual(lines[4].split()[:2], ["1", "0"])
                self.assertEqual(lines[5].split()[:5], ["(1.0,", "0.0)", "0.3", "0.2", "-1"])
                self.assertEqual(lines[6].split()[:2], ["0", "0"])
                elements = lines[lines.index("$ Elements and Boundary Conditions:") + 1:][:20]
                for record in elements:
                    self.assertEqual(record.split()[4:6], ["2", f"({velocity},"])

    @unittest.skipUnless(os.environ.get("ORVANTA_SOLVER_EXE"), "ORVANTA_SOLVER_EXE names no solver")
    def test_rigid_sphere_solves_to_the_series(self):
        # 320 elements of radius 0.1 m, a wave along a skew direction, ka 0.92 and 1.83: the
        # element pressures lie within 3e-2 of the largest series pressure (1.2e-2 and
        # 2.2e-2 measured); a misplaced phase or a reversed direction is off by the order of 1.
        out = self.folder("rigid")
        direction = [0.3, 0.2, -1.0]
        made = make(out, "--radius", "0.1", "--level", "2", "--solver", "3", "--hbie", "1", "--freq", "500", "1000",
                    "2", "--plane-wave", *map(str, direction))
        self.assertEqual(made.returncode, 0, made.stderr)
        run = subprocess.run([os.environ["ORVANTA_SOLVER_EXE"]], input=".\n", text=True, cwd=out,
                             capture_output=True, env={**os.environ, "OMP_NUM_THREADS": "2"})
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        length = math.sqrt(sum(v * v for v in direction))
        d = [v / length for v in direction]
        directions = rigid_sphere_series.element_directions(os.path.join(out, "input.dat"))
        results = burton_miller_cases.boundary_pressures(out)
        self.assertEqual([len(p) for p in results], [320, 320])
        for pressures, frequency in zip(results, (500.0, 1000.0)):
            ka = 2.0 * math.pi * frequency / 343.0 * 0.1
            exact = [rigid_sphere_series.series_pressure(ka, sum(a * b for a, b in zip(u, d))) for u in directions]
            largest = max(abs(p - q) for p, q in zip(pressures, exact)) / max(abs(q) for q in exact)
            self.assertLess(largest, 3e-2, f"{frequency} Hz")


if __name__ == "__main__":
    unittest.main()
