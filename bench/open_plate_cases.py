#!/usr/bin/env python3
"""A flat plate moving as a rigid piston, modelled three ways, against the Rayleigh integral.

The plate is 2 x 1 m in the plane z = 0 (x 0 to 2, y 0 to 1), in 20 x 10 squares of two
triangles (400 triangles, as a Nastran model of such a plate in 200 CQUAD4 translates),
moving with 1 m/s towards -z; the figures are those of the README, Open surfaces. The
models, each solved densely (solver_type 3) with HBIE 0 and 1, in air (343 m/s,
1.21 kg/m^3), with the 6-point rules:

  open      the plate alone, one layer of triangles whose normal points to -z (fluid taken
            on the +z side), each given the normal velocity 1 m/s: what the translators make
            of a shell model;
  closed T  the plate as a thin closed body of thickness T (faces at z = +-T/2 with the
            plate's squares, one row of rim elements), normals into it: the top face given
            +1 m/s, the bottom face -1 m/s, the rim 0 (a plate in free air, radiating on
            both sides);
  baffled H in the half space above a rigid plane z = 0 (Half 3, RHCoef 1): the top face
            at z = H with the walls down to the plane, no bottom; the top given +1 m/s, the
            walls 0 (a plate in an infinite rigid wall).

Field points lie on a sphere of radius --radius about the plate's centre (12 x 24 points
of a latitude-longitude grid, symmetric about z = 0; the upper half only for the baffled
model), and 0.02 m above and below five points of the plate, four round each in a field
cell of 2 cm, whose normal is +z. Per model and frequency it prints:

  power     the sound power of the result file (W);
  odd       max |p(x, y, z) + p(x, y, -z)| over max |p| on the sphere: 0 for a plate in
            free air, whose field is odd in z;
  rayleigh  max |p - p_R| over max |p_R| on the upper half of the sphere, p_R the Rayleigh
            integral of the plate in a rigid wall, p_R = -2 i omega rho int u_z G dS
            (time factor exp(-i omega t), G = exp(ikR)/(4 pi R));
  back      max |p| 0.02 m below the plate over max |p| 0.02 m above it;
  jump      the least and the largest |v(above) - v(below)| (m/s) between those points, v
            the velocity along z: 1 m/s across a sheet that carries the velocity jump, 0
            where the velocity is continuous;
  forms     max |p(HBIE 0) - p(HBIE 1)| over max |p| on the sphere.

The power of the Rayleigh integral (the plate's surface pressure from it) is printed once
per frequency.

  bench/open_plate_cases.py --solver build/solver
  bench/open_plate_cases.py --solver build/solver --freq 100 200 300 --thickness 0.01 --height 0.002
"""
import argparse
import cmath
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
import make_sphere_project  # noqa: E402  (the model blocks)

SOUND_SPEED = 343.0
DENSITY = 1.21
NX, NY, SIDE = 20, 10, 0.1
CENTRE = (1.0, 0.5, 0.0)
NEAR_XY = [(0.35, 0.25), (1.05, 0.55), (1.75, 0.75), (0.55, 0.85), (1.45, 0.15)]
NEAR_Z = 0.02
NEAR_CELL = 0.02


def grid_nodes(z):
    return [(i * SIDE, j * SIDE, z) for i in range(NX + 1) for j in range(NY + 1)]


def grid_squares(offset):
    """The squares of the plate as corner quadruples (0-based, nodes from `offset`), in the
    order a, b, c, d round the square with a at its lowest x and y."""
    at = lambda i, j: offset + i * (NY + 1) + j  # noqa: E731
    return [(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)) for i in range(NX) for j in range(NY)]


def oriented(nodes, triangle, inside):
    """The triangle with its vertex order turned so that its normal points towards `inside`."""
    a, b, c = (nodes[v] for v in triangle)
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    centroid = [(a[i] + b[i] + c[i]) / 3 for i in range(3)]
    towards = sum(n[i] * (inside[i] - centroid[i]) for i in range(3))
    return triangle if towards > 0 else (triangle[0], triangle[2], triangle[1])


def split(square):
    a, b, c, d = square
    return [(a, b, d), (b, c, d)]


def rim(top, bottom):
    """Quadrilaterals joining the boundary edges of two copies of the plate grid."""
    at = lambda offset, i, j: offset + i * (NY + 1) + j  # noqa: E731
    edges = [((i, 0), (i + 1, 0)) for i in range(NX)] + [((i, NY), (i + 1, NY)) for i in range(NX)]
    edges += [((0, j), (0, j + 1)) for j in range(NY)] + [((NX, j), (NX, j + 1)) for j in range(NY)]
    return [(at(top, *p), at(top, *q), at(bottom, *q), at(bottom, *p)) for p, q in edges]


def open_plate():
    nodes = grid_nodes(0.0)
    below = (CENTRE[0], CENTRE[1], -1.0)
    faces = [oriented(nodes, t, below) for s in grid_squares(0) for t in split(s)]
    return nodes, faces, [1.0] * len(faces)


def closed_plate(thickness):
    nodes = grid_nodes(thickness / 2) + grid_nodes(-thickness / 2)
    n = len(nodes) // 2
    faces, velocities = [], []
    for offset, velocity in ((0, 1.0), (n, -1.0)):
        for s in grid_squares(offset):
            faces += [oriented(nodes, t, CENTRE) for t in split(s)]
            velocities += [velocity, velocity]
    for q in rim(0, n):
        faces += [oriented(nodes, t, CENTRE) for t in split(q)]
        velocities += [0.0, 0.0]
    return nodes, faces, velocities


def baffled_plate(height):
    nodes = grid_nodes(height) + grid_nodes(0.0)
    n = len(nodes) // 2
    inside = (CENTRE[0], CENTRE[1], height / 2)
    faces = [oriented(nodes, t, inside) for s in grid_squares(0) for t in split(s)]
    velocities = [1.0] * len(faces)
    for q in rim(0, n):
        faces += [oriented(nodes, t, inside) for t in split(q)]
        velocities += [0.0, 0.0]
    # Nodes of the bottom grid that no wall uses stay in the block (only elements count);
    # the Tecplot file shows them with zero values.
    return nodes, faces, velocities


def sphere_points(radius, upper_only):
    points = []
    rings, sectors = 12, 24
    for i in range(rings):
        theta = (i + 0.5) * math.pi / rings
        if upper_only and theta > math.pi / 2:
            continue
        for j in range(sectors):
            phi = 2 * math.pi * j / sectors
            points.append((CENTRE[0] + radius * math.sin(theta) * math.cos(phi),
                           CENTRE[1] + radius * math.sin(theta) * math.sin(phi), radius * math.cos(theta)))
    return points


def near_points(upper_only, first):
    """Four points round each of NEAR_XY, NEAR_Z above the plate (and below it), each four
    joined into a field cell whose normal is +z; the cells count the points from `first`."""
    zs = (NEAR_Z,) if upper_only else (NEAR_Z, -NEAR_Z)
    d = NEAR_CELL / 2
    points, cells = [], []
    for z in zs:
        for x, y in NEAR_XY:
            cells.append(tuple(first + len(points) + i for i in range(4)))
            points += [(x - d, y - d, z), (x + d, y - d, z), (x + d, y + d, z), (x - d, y + d, z)]
    return points, cells


def write_project(folder, title, nodes, faces, velocities, points, cells, frequencies, hbie, half_space):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "input.dat"), "w") as f:
        f.write(title + "\n")
        f.write("Complete 3 0\n")
        f.write("Half 3 1.0\n" if half_space else "Full 0 0.d0\n")
        f.write(f"{len(faces)} {len(nodes)} {len(points)} {len(cells)} 1   ! elements, nodes, field points, cells, "
                "panels\n")
        f.write("0 0\n0 0\n")
        f.write(f"{SOUND_SPEED} {DENSITY} 2.d-5 1.d-12 0.0\n")
        f.write(f"{frequencies[0]:g} {frequencies[-1]:g} {len(frequencies)} 0 0\n")
        f.write(f"{hbie} 3 3 0 One\n")
        make_sphere_project.write_model_blocks(f, nodes, faces, velocities, points, cells)
    shutil.copy(os.path.join(HERE, "..", "examples", "pulsating_sphere", "input.fmm"), folder)


def results(folder):
    """(field pressures, field velocities, sound power) per frequency of output_result.dat."""
    number = r"([-+]?\d\.\d+E[-+]\d+)"
    pair = r"\(\s*" + number + r",\s*" + number + r"\)"
    row = re.compile(r"^\s+\d+\s+" + pair + r"\s+\S+\s+" + pair)
    out, table = [], None
    with open(os.path.join(folder, "output_result.dat")) as f:
        for line in f:
            if line.startswith("  Freq. No. ="):
                out.append([[], [], 0.0])
            elif line.startswith(" Element #"):
                table = "element"
            elif line.startswith("   Point #"):
                table = "point"
            elif "Sound power (W)" in line:
                out[-1][2] = float(line.split("=")[1].split()[0].replace("D", "E"))
                table = None
            elif table == "point":
                m = row.match(line)
                if m:
                    out[-1][0].append(complex(float(m.group(1)), float(m.group(2))))
                    out[-1][1].append(complex(float(m.group(3)), float(m.group(4))))
    return out


GAUSS4 = [(-0.8611363115940526, 0.3478548451374538), (-0.3399810435848563, 0.6521451548625461),
          (0.3399810435848563, 0.6521451548625461), (0.8611363115940526, 0.3478548451374538)]


def rayleigh(k, point):
    """p_R at `point` of the plate in a rigid wall moving with u_z = -1 m/s: 2 i omega rho times
    the integral of G over the plate, by a 4 x 4 Gauss rule on each square."""
    total = 0.0
    for i in range(NX):
        for j in range(NY):
            for s, ws in GAUSS4:
                for t, wt in GAUSS4:
                    x = (i + 0.5 + s / 2) * SIDE
                    y = (j + 0.5 + t / 2) * SIDE
                    r = math.sqrt((point[0] - x) ** 2 + (point[1] - y) ** 2 + point[2] ** 2)
                    total += ws * wt * cmath.exp(1j * k * r) / (4 * math.pi * r)
    omega = k * SOUND_SPEED
    return 2j * omega * DENSITY * total * SIDE * SIDE / 4


def rayleigh_power(k):
    """The power of the plate in a rigid wall, 1/2 |Re sum A p_R conj(u_z)|, p_R at the
    centre of each square (its own square: the integral of (exp(ikR) - 1)/R by the rule and
    that of 1/R, 4 s ln(1 + sqrt 2), in closed form)."""
    omega = k * SOUND_SPEED
    total = 0.0
    centres = [((i + 0.5) * SIDE, (j + 0.5) * SIDE) for i in range(NX) for j in range(NY)]
    for cx, cy in centres:
        integral = 4 * SIDE * math.log(1 + math.sqrt(2)) / (4 * math.pi)
        for qx, qy in centres:
            for s, ws in GAUSS4:
                for t, wt in GAUSS4:
                    r = math.hypot(cx - qx - s * SIDE / 2, cy - qy - t * SIDE / 2)
                    w = ws * wt * SIDE * SIDE / 4
                    if (qx, qy) == (cx, cy):
                        integral += w * (cmath.exp(1j * k * r) - 1) / (4 * math.pi * r)
                    else:
                        integral += w * cmath.exp(1j * k * r) / (4 * math.pi * r)
        total += (2j * omega * DENSITY * integral).real * SIDE * SIDE
    return 0.5 * abs(total)


def largest_over(a, b):
    return max(abs(x - y) for x, y in zip(a, b)) / max(abs(y) for y in b)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver", default=os.path.join(HERE, "..", "build", "solver"), help="the solver executable")
    parser.add_argument("--freq", type=float, nargs="+", default=[100.0, 300.0], help="frequencies (Hz), evenly spaced")
    parser.add_argument("--thickness", type=float, nargs="+", default=[0.02, 0.01, 0.004], help="closed models")
    parser.add_argument("--height", type=float, nargs="+", default=[0.01, 0.001], help="baffled models")
    parser.add_argument("--radius", type=float, default=1.5, help="sphere of field points about the centre (m)")
    parser.add_argument("--work", help="keep the project folders here (default: a temporary folder)")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="open_plate_")

    models = [("open", open_plate(), False)]
    models += [(f"closed {t:g}", closed_plate(t), False) for t in args.thickness]
    models += [(f"baffled {h:g}", baffled_plate(h), True) for h in args.height]
    solved = {}
    for name, (nodes, faces, velocities), half_space in models:
        points = sphere_points(args.radius, half_space)
        near, cells = near_points(half_space, len(points))
        points += near
        for hbie in (0, 1):
            folder = os.path.join(work, f"{name.replace(' ', '_')}_hbie{hbie}")
            write_project(folder, f"Plate 2 x 1 m, {name}, HBIE {hbie}", nodes, faces, velocities, points, cells,
                          args.freq, hbie, half_space)
            with open(os.path.join(folder, "console.txt"), "w") as console:
                run = subprocess.run([os.path.abspath(args.solver)], input=".\n", text=True, cwd=folder,
                                     stdout=console, stderr=subprocess.STDOUT)
            if run.returncode != 0:
                sys.exit(f"solver ended with status {run.returncode} in {folder}")
            solved[name, hbie] = results(folder)

    print(f"{'model':<14} {'f (Hz)':>6} {'HBIE':>4} {'power (W)':>10} {'odd':>8} {'rayleigh':>8} {'back':>8} "
          f"{'jump':>9} {'forms':>8}")
    for index, frequency in enumerate(args.freq):
        k = 2 * math.pi * frequency / SOUND_SPEED
        upper = sphere_points(args.radius, True)
        reference = [rayleigh(k, p) for p in upper]
        for name, _, half_space in models:
            sphere = len(sphere_points(args.radius, half_space))
            for hbie in (0, 1):
                field, velocity, power = solved[name, hbie][index]
                on_sphere = field[:sphere]
                columns = [f"{name:<14}", f"{frequency:>6g}", f"{hbie:>4}", f"{power:>10.1f}"]
                if half_space:
                    columns.append(f"{'':>8}")
                else:
                    rings, sectors = 12, 24
                    odd = max(abs(on_sphere[i * sectors + j] + on_sphere[(rings - 1 - i) * sectors + j])
                              for i in range(rings) for j in range(sectors))
                    columns.append(f"{odd / max(abs(p) for p in on_sphere):>8.2e}")
                columns.append(f"{largest_over(on_sphere[:len(upper)], reference):>8.2e}")
                near, near_v = field[sphere:], velocity[sphere:]
                if half_space:
                    columns.append(f"{'':>8} {'':>9}")
                else:
                    half = len(near) // 2
                    above, below = near[:half], near[half:]
                    jumps = [abs(a - b) for a, b in zip(near_v[:half], near_v[half:])]
                    columns.append(f"{max(abs(p) for p in below) / max(abs(p) for p in above):>8.2e} "
                                   f"{min(jumps):>4.2f}-{max(jumps):<4.2f}")
                other = solved[name, 1 - hbie][index][0][:sphere]
                columns.append(f"{largest_over(on_sphere, other):>8.2e}")
                print(" ".join(columns))
        print(f"{'Rayleigh':<14} {frequency:>6g} {'':>4} {rayleigh_power(k):>10.1f}")
    print(f"project folders: {work}")


if __name__ == "__main__":
    main()
