#!/usr/bin/env python3
"""A closed, smooth, head-like body for benchmarks that need a head but have no scan.

An ellipsoid of semi-axes 0.10 m (x, to the front), 0.08 m (y, to the ears) and 0.12 m
(z, up), centred at the origin, with a nose on +x, a pit with a ring round it (a pinna)
on each side at +y and -y, and a few gentle low-order bumps so that it has no symmetry
plane. The surface is a radial function of the direction, so it is star-shaped about the
origin and cannot fold over itself.

It is meshed from an icosahedron whose faces are cut into n x n triangles (20 n^2 of
them; n = 29 gives 16,820) with the nodes of shared edges shared, so the mesh is closed.
Before the radial map the directions are drawn towards the two ear axes (polar angle
from +y taken through theta - c sin(2 theta) / 2), which makes the elements near the
ears about (1 - c) / (1 + c) the size of those round the face and the back. Triangles
keep the icosahedron's order, whose normal points into the body: the fluid is outside.

  bench/head_proxy.py FOLDER --freq 2000 --solver 1               rigid, plane wave
  bench/head_proxy.py FOLDER --freq 2000 --ears 1.0               the two ear elements vibrate
  bench/head_proxy.py FOLDER --check                              closedness and orientation only
"""
import argparse
import math
import os
import sys
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
import fmm_meshes  # noqa: E402  (Mesh, the project writer, the field shells)
import make_sphere_project  # noqa: E402  (the icosahedron)

SEMI_AXES = (0.10, 0.08, 0.12)
EAR_AXIS = (0.0, 1.0, 0.0)
NOSE = (0.93, 0.0, -0.37)  # a little below the middle of the face


def _unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def _angle(u, v):
    return math.acos(max(-1.0, min(1.0, sum(a * b for a, b in zip(u, v)))))


def _bump(u, centre, width):
    return math.exp(-(_angle(u, centre) / width) ** 2)


def radius(u):
    """The distance of the surface from the origin in the unit direction u."""
    x, y, z = u
    a, b, c = SEMI_AXES
    r = 1.0 / math.sqrt((x / a) ** 2 + (y / b) ** 2 + (z / c) ** 2)
    # Gentle irregularity: low harmonics, none of them symmetric in y.
    r *= 1.0 + 0.04 * x * z + 0.03 * y * x * x - 0.02 * z * z * z + 0.015 * y * z
    r += 0.022 * _bump(u, _unit(NOSE), 0.22)
    for side in (1.0, -1.0):
        ear = (0.0, side, 0.0)
        # Ear canal: a pit 1 cm deep; pinna: a ring of 7 mm round it, a little behind.
        r -= 0.010 * _bump(u, ear, 0.11)
        ring = math.exp(-((_angle(u, _unit((-0.12, side, 0.05))) - 0.32) / 0.09) ** 2)
        r += 0.007 * ring
    return r


def _graded(u, c):
    """The direction u drawn towards the ear axis: its polar angle from +y shrinks near 0 and pi."""
    theta = _angle(u, EAR_AXIS)
    new_theta = theta - c * math.sin(2 * theta) / 2
    rest = (u[0], 0.0, u[2])
    norm = math.sqrt(rest[0] ** 2 + rest[2] ** 2)
    if norm < 1e-15:
        return u
    return (math.sin(new_theta) * rest[0] / norm, math.cos(new_theta), math.sin(new_theta) * rest[2] / norm)


def head_mesh(n=29, grading=0.4):
    """The head's Mesh (fmm_meshes.Mesh): 20 n^2 triangles, normals into the body."""
    corners, faces = make_sphere_project.icosphere(1.0, 0)
    mesh = fmm_meshes.Mesh()
    index = {}

    def node(weights):
        # A node on an edge or a corner is keyed by its nonzero weights alone, so the faces
        # that share it find the same node.
        key = tuple(sorted((v, w) for v, w in weights if w))
        if key not in index:
            p = _unit([sum(w * corners[v][i] for v, w in key) / n for i in range(3)])
            u = _graded(p, grading)
            r = radius(u)
            index[key] = mesh.node([r * c for c in u])
        return index[key]

    for a, b, c in faces:
        def at(i, j):
            return node(((a, n - i - j), (b, i), (c, j)))

        for i in range(n):
            for j in range(n - i):
                mesh.triangles.append((at(i, j), at(i + 1, j), at(i, j + 1)))
                if i + j + 1 < n:
                    mesh.triangles.append((at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)))
    return mesh


def _normal(mesh, tri):
    p, q, r = (mesh.nodes[v] for v in tri)
    u = [q[i] - p[i] for i in range(3)]
    v = [r[i] - p[i] for i in range(3)]
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def centroid(mesh, tri):
    return tuple(sum(mesh.nodes[v][i] for v in tri) / 3 for i in range(3))


def check(mesh):
    """Raises unless every edge is used once in each sense (closed and consistently ordered)
    and the normals point into the body (negative signed volume along them). Returns the
    enclosed volume and the smallest and largest element edges."""
    edges = {}
    for tri in mesh.triangles:
        for k in range(3):
            e = (tri[k], tri[(k + 1) % 3])
            edges[e] = edges.get(e, 0) + 1
    for (a, b), count in edges.items():
        if count != 1 or edges.get((b, a)) != 1:
            raise ValueError(f"edge {a + 1}-{b + 1} is not shared by exactly two consistently ordered elements")
    # Divergence theorem with the outward normal, the reverse of the element normal.
    volume = -sum(sum(centroid(mesh, t)[i] * _normal(mesh, t)[i] for i in range(3)) for t in mesh.triangles) / 6
    if volume <= 0:
        raise ValueError("the element normals point out of the body")
    lengths = [math.dist(mesh.nodes[t[k]], mesh.nodes[t[(k + 1) % 3]]) for t in mesh.triangles for k in range(3)]
    return volume, min(lengths), max(lengths)


def ear_elements(mesh):
    """The element at the bottom of each ear pit (the one whose centroid lies nearest the
    ear axis, on +y and on -y), 0-based."""
    best = {}
    for e, tri in enumerate(mesh.triangles):
        c = centroid(mesh, tri)
        side = 1 if c[1] > 0 else -1
        off_axis = math.hypot(c[0], c[2])
        if side not in best or off_axis < best[side][0]:
            best[side] = (off_axis, e)
    return [best[1][1], best[-1][1]]


def write_project(folder, mesh, freq, solver=1, threads=0, hbie=1, ears=None, fmm=None, points=(), cells=()):
    """A project of the head: rigid under the plane wave of fmm_meshes (amplitude 1 along
    (0.3, 0.2, -1), from above), or, with `ears` a velocity, the two ear elements vibrating
    with it, every other element still, and no incident wave."""
    velocity = None
    if ears is not None:
        velocity = [0.0] * len(mesh.triangles)
        for e in ear_elements(mesh):
            velocity[e] = ears
    args = SimpleNamespace(body="Head proxy", solver=solver, threads=threads, velocity=velocity, freq=[freq],
                           hbie=hbie, fmm=fmm)
    fmm_meshes.write_project(folder, mesh, args, points, cells)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--n", type=int, default=29, help="triangles per icosahedron edge (20 n^2 elements)")
    parser.add_argument("--grading", type=float, default=0.4, help="0: uniform; towards 1: finer at the ears")
    parser.add_argument("--freq", type=float, default=2000.0)
    parser.add_argument("--solver", type=int, default=1)
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--ears", type=float, default=None, help="velocity of the two ear elements (no plane wave)")
    parser.add_argument("--field-sphere", type=float, nargs=2, default=None, metavar=("RADIUS", "N"),
                        help="field points on a sphere, 6 N^2 cells")
    parser.add_argument("--check", action="store_true", help="only check the mesh")
    args = parser.parse_args()
    mesh = head_mesh(args.n, args.grading)
    volume, shortest, longest = check(mesh)
    print(f"{len(mesh.triangles)} elements, {len(mesh.nodes)} nodes, closed and oriented, volume {volume:.5f} m^3, "
          f"edges {shortest * 1e3:.2f} to {longest * 1e3:.2f} mm, ear elements "
          f"{' '.join(str(e + 1) for e in ear_elements(mesh))}")
    if args.check:
        return
    points, cells = [], []
    if args.field_sphere:
        points, cells = fmm_meshes.sphere_grid(args.field_sphere[0], int(args.field_sphere[1]))
    write_project(args.folder, mesh, args.freq, args.solver, args.threads, ears=args.ears, points=points, cells=cells)


if __name__ == "__main__":
    main()
