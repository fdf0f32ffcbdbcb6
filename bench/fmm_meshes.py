#!/usr/bin/env python3
"""Project folders of the meshes that test the fast multipole method where it is hard.

Graded bodies (large elements beside small ones), thin bodies (two faces closer than an
element) and very coarse ones, besides the uniform sphere. Faces need not match along
their edges: collocation at the centroids does not join the elements. Every closed body
has its triangles ordered so that the normal (x2 - x1) x (x3 - x1) points into it, the
fluid being outside.

  bench/fmm_meshes.py FOLDER graded-cube --fine 48 --coarse 2 --freq 300 --solver 1
  bench/fmm_meshes.py FOLDER thin-box --fine 64 --freq 163.8
  bench/fmm_meshes.py FOLDER sphere --level 1 --freq 100 --velocity 1
  bench/fmm_meshes.py FOLDER triangle --field-points nodes-and-above

Scattering bodies are rigid (normal velocity 0) under a plane wave of amplitude 1 from
the direction (0.3, 0.2, -1); the sphere pulsates instead when --velocity is set. The
input.fmm is the example's unless --fmm gives its two value lines.
"""
import argparse
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import make_sphere_project  # noqa: E402  (the icosphere)

EXAMPLE_FMM = ("300 10 16 1.d-4 150000000 300", "100000 50000 50 0 10")


class Mesh:
    def __init__(self):
        self.nodes = []
        self.triangles = []

    def node(self, p):
        self.nodes.append(tuple(float(c) for c in p))
        return len(self.nodes) - 1

    def add_triangle(self, a, b, c, inward):
        """Adds the triangle, ordered so that its normal has a positive part along `inward`."""
        p, q, r = self.nodes[a], self.nodes[b], self.nodes[c]
        u = [q[i] - p[i] for i in range(3)]
        v = [r[i] - p[i] for i in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        if sum(n[i] * inward[i] for i in range(3)) < 0:
            b, c = c, b
        self.triangles.append((a, b, c))

    def add_rectangle(self, origin, edge1, edge2, n1, n2, inward):
        """The rectangle origin + s edge1 + t edge2 (s, t in [0, 1]) in n1 x n2 squares of two triangles."""
        index = {}
        for i in range(n1 + 1):
            for j in range(n2 + 1):
                s, t = i / n1, j / n2
                index[i, j] = self.node([origin[k] + s * edge1[k] + t * edge2[k] for k in range(3)])
        for i in range(n1):
            for j in range(n2):
                a, b, c, d = index[i, j], index[i + 1, j], index[i + 1, j + 1], index[i, j + 1]
                self.add_triangle(a, b, c, inward)
                self.add_triangle(a, c, d, inward)

    def merge_nodes(self):
        """Joins the nodes that lie at one position (to 1e-9 m), each keeping the place of the
        first of them in the order, so that faces built apart share their edges."""
        index, nodes, renumbered = {}, [], []
        for p in self.nodes:
            key = tuple(round(c, 9) for c in p)
            if key not in index:
                index[key] = len(nodes)
                nodes.append(p)
            renumbered.append(index[key])
        self.nodes = nodes
        self.triangles = [tuple(renumbered[v] for v in tri) for tri in self.triangles]

    def add_box(self, lower, upper, divisions):
        """A closed box; divisions(face) gives (n1, n2) for the faces '-x', '+x', '-y', '+y', '-z', '+z'."""
        x0, y0, z0 = lower
        x1, y1, z1 = upper
        dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
        faces = {
            "-x": ((x0, y0, z0), (0, dy, 0), (0, 0, dz), (1, 0, 0)),
            "+x": ((x1, y0, z0), (0, dy, 0), (0, 0, dz), (-1, 0, 0)),
            "-y": ((x0, y0, z0), (dx, 0, 0), (0, 0, dz), (0, 1, 0)),
            "+y": ((x0, y1, z0), (dx, 0, 0), (0, 0, dz), (0, -1, 0)),
            "-z": ((x0, y0, z0), (dx, 0, 0), (0, dy, 0), (0, 0, 1)),
            "+z": ((x0, y0, z1), (dx, 0, 0), (0, dy, 0), (0, 0, -1)),
        }
        for name, (origin, e1, e2, inward) in faces.items():
            n1, n2 = divisions(name)
            self.add_rectangle(origin, e1, e2, n1, n2, inward)


def add_sphere(mesh, centre, radius, level, keep=lambda centroid: True):
    """An icosphere; `keep` selects the triangles by their centroid on the unit sphere."""
    unit_nodes, faces = make_sphere_project.icosphere(1.0, level)
    index = {}
    for a, b, c in faces:
        centroid = [(unit_nodes[a][i] + unit_nodes[b][i] + unit_nodes[c][i]) / 3 for i in range(3)]
        if not keep(centroid):
            continue
        ids = []
        for v in (a, b, c):
            if v not in index:
                index[v] = mesh.node([centre[i] + radius * unit_nodes[v][i] for i in range(3)])
            ids.append(index[v])
        mesh.add_triangle(*ids, inward=[-x for x in centroid])


def add_cylinder(mesh, radius, length, around, along):
    """A closed circular cylinder on the z axis from z = 0 to `length`: its side in `along`
    rings of `around` squares of two triangles, each end in a ring of 2 `around` triangles
    out to half the radius and a fan of `around` triangles inside it. Nodes: the side's
    rings from z = 0 up, then each end's inner ring and centre."""
    def ring(r, z):
        return [mesh.node((r * math.cos(2 * math.pi * j / around), r * math.sin(2 * math.pi * j / around), z))
                for j in range(around)]

    side = [ring(radius, length * i / along) for i in range(along + 1)]
    ends = []
    for z in (0.0, length):
        inner = ring(radius / 2, z)
        ends.append((inner, mesh.node((0.0, 0.0, z))))

    def outward(j):
        return (math.cos(2 * math.pi * (j + 0.5) / around), math.sin(2 * math.pi * (j + 0.5) / around), 0.0)

    for i in range(along):
        for j in range(around):
            k = (j + 1) % around
            inward = [-c for c in outward(j)]
            mesh.add_triangle(side[i][j], side[i + 1][j], side[i + 1][k], inward)
            mesh.add_triangle(side[i][j], side[i + 1][k], side[i][k], inward)
    for (inner, centre), rim, inward in zip(ends, (side[0], side[-1]), ((0, 0, 1), (0, 0, -1))):
        for j in range(around):
            k = (j + 1) % around
            mesh.add_triangle(rim[j], inner[k], inner[j], inward)
            mesh.add_triangle(rim[j], rim[k], inner[k], inward)
        for j in range(around):
            mesh.add_triangle(inner[j], inner[(j + 1) % around], centre, inward)


def graded_cube(args):
    mesh = Mesh()
    mesh.add_box((0, 0, 0), (1, 1, 1), lambda face: (args.fine, args.fine) if face == "+z" else (args.coarse,) * 2)
    return mesh


def patch_cube(args):
    """A unit cube whose +z face has a fine square patch in its middle (side 1/3): the
    patch in fine x fine squares, the rest of that face and the other faces in squares of
    side 1/(3 coarse)."""
    mesh = Mesh()
    c = args.coarse
    mesh.add_box((0, 0, 0), (1, 1, 1), lambda face: (3 * c, 3 * c))
    # Replace the +z face's middle ninth: drop its triangles, add the fine patch.
    keep = []
    for tri in mesh.triangles:
        centroid = [sum(mesh.nodes[v][i] for v in tri) / 3 for i in range(3)]
        inside = abs(centroid[2] - 1) < 1e-12 and all(1 / 3 < centroid[i] < 2 / 3 for i in range(2))
        if not inside:
            keep.append(tri)
    mesh.triangles = keep
    mesh.add_rectangle((1 / 3, 1 / 3, 1), (1 / 3, 0, 0), (0, 1 / 3, 0), args.fine, args.fine, (0, 0, -1))
    return mesh


def graded_sphere(args):
    """A unit sphere: the cap z > 0.5 at icosphere level `fine`, the rest at level `coarse`."""
    mesh = Mesh()
    add_sphere(mesh, (0, 0, 0), 1.0, args.fine, lambda x: x[2] > 0.5)
    add_sphere(mesh, (0, 0, 0), 1.0, args.coarse, lambda x: x[2] <= 0.5)
    return mesh


def graded_plate(args):
    """A box 1 x 1 x `thickness`: the face z = thickness in fine x fine squares, the faces
    z = 0 and the four sides in squares of side 1/coarse (one across the thickness)."""
    mesh = Mesh()
    t = args.thickness
    mesh.add_box((0, 0, 0), (1, 1, t), lambda face: (args.fine, args.fine) if face == "+z" else
                 (args.coarse, args.coarse) if face == "-z" else (args.coarse, 1))
    return mesh


def thin_box(args):
    mesh = Mesh()
    n = args.fine
    mesh.add_box((0, 0, 0), (1, 1, args.thickness),
                 lambda face: (n, n) if face in ("-z", "+z") else (n, 1))
    return mesh


def sphere(args):
    mesh = Mesh()
    add_sphere(mesh, (0, 0, 0), 1.0, args.level)
    return mesh


def triangle(args):
    mesh = Mesh()
    a, b, c = mesh.node((0, 0, 0)), mesh.node((1, 0, 0)), mesh.node((0, 1, 0))
    mesh.add_triangle(a, b, c, inward=(0, 0, -1))
    return mesh


BODIES = {"graded-cube": graded_cube, "patch-cube": patch_cube, "graded-sphere": graded_sphere,
          "graded-plate": graded_plate, "thin-box": thin_box, "sphere": sphere, "triangle": triangle}


def offset_field_points(mesh, distance):
    """Points `distance` off every element centroid, on the fluid side (against the normal)."""
    points = []
    for a, b, c in mesh.triangles:
        p, q, r = mesh.nodes[a], mesh.nodes[b], mesh.nodes[c]
        u = [q[i] - p[i] for i in range(3)]
        v = [r[i] - p[i] for i in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        length = math.sqrt(sum(x * x for x in n))
        centroid = [(p[i] + q[i] + r[i]) / 3 for i in range(3)]
        points.append(tuple(centroid[i] - distance * n[i] / length for i in range(3)))
    return points


def field_shell(mesh, distance, n):
    """Points on the box `distance` outside the mesh's bounding box, each face in n x n
    quadrilateral cells (so that every point has a normal): the points and the cells."""
    lower = [min(p[i] for p in mesh.nodes) - distance for i in range(3)]
    upper = [max(p[i] for p in mesh.nodes) + distance for i in range(3)]
    points, cells = [], []
    for axis in range(3):
        u, v = [a for a in range(3) if a != axis]
        for side in (lower[axis], upper[axis]):
            first = len(points)
            for i in range(n + 1):
                for j in range(n + 1):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = side
                    p[u] = lower[u] + (upper[u] - lower[u]) * i / n
                    p[v] = lower[v] + (upper[v] - lower[v]) * j / n
                    points.append(tuple(p))
            for i in range(n):
                for j in range(n):
                    a = first + i * (n + 1) + j
                    cells.append((a, a + n + 1, a + n + 2, a + 1))
    return points, cells


def sphere_grid(radius, n):
    """Points on the sphere of `radius` about the origin: the field_shell of a cube projected
    onto it, 6 n^2 cells (the cube's edges give each face its own copy of their points)."""
    cube = Mesh()
    cube.nodes = [(-1.0, -1.0, -1.0), (1.0, 1.0, 1.0)]
    points, cells = field_shell(cube, 0.0, n)
    scaled = []
    for p in points:
        length = math.sqrt(sum(c * c for c in p))
        scaled.append(tuple(radius * c / length for c in p))
    return scaled, cells


def latitude_shells(radii, nlat, nlon):
    """Points on spheres about the origin, nlat x nlon each (latitudes at the middles of
    nlat equal steps, so no pole), joined along each sphere into quadrilateral cells."""
    points, cells = [], []
    for r in radii:
        first = len(points)
        shell, quads = make_sphere_project.latlong_grid(r, nlat, nlon)
        points += shell
        # Each cell taken the other way round: its normal outward.
        cells += [(first + a, first + d, first + c, first + b) for a, b, c, d in quads]
    return points, cells


PLANE_WAVE = (1.0, (0.3, 0.2, -1.0))  # amplitude and direction of the scattering bodies' incident wave


def _number(x):
    """A float as the shortest text that reads back to it."""
    return repr(float(x))


def _pair(z):
    z = complex(z)
    return f"({_number(z.real)}, {_number(z.imag)})"


def write_input(folder, title, mesh, points=(), cells=(), *, solver=1, threads=0, space="Full  0  0.d0",
                waves=(), frequencies=(300.0, 300.0, 1), rules="1 3 3 0 One", velocity=0.0, fmm=EXAMPLE_FMM):
    """Writes the project folder of a mesh in air: input.dat (a complete job) and input.fmm.

    `space`: the line of the space ("Half  2  0.6": a reflecting plane y = 0 with the
    coefficient 0.6); `waves`: the incident plane waves, each (amplitude, direction);
    `frequencies`: (first, last, count); `rules`: the line of the Burton-Miller switch, the
    two rules, animation and Tecplot data; `velocity`: the normal velocity of every element,
    one number (real or complex) or one a element; cells are 0-based quadruples of points;
    `fmm`: the two value lines of input.fmm."""
    os.makedirs(folder, exist_ok=True)
    velocities = velocity if isinstance(velocity, (list, tuple)) else [velocity] * len(mesh.triangles)
    lines = [title, f"Complete  {solver}  {threads}", space,
             f"{len(mesh.triangles)} {len(mesh.nodes)} {len(points)} {len(cells)} 1", f"{len(waves)} 0"]
    lines += [f"{_pair(amplitude)} " + " ".join(_number(c) for c in direction) for amplitude, direction in waves]
    first, last, count = frequencies
    lines += ["0 0", "343.0 1.21 2.d-5 1.d-12 0.0", f"{_number(first)} {_number(last)} {count} 0 0", rules]
    lines.append("$ Nodes:")
    lines += [f"{i} {p[0]:.15e} {p[1]:.15e} {p[2]:.15e}" for i, p in enumerate(mesh.nodes, 1)]
    lines.append("$ Elements and Boundary Conditions:")
    lines += [f"{e} {a + 1} {b + 1} {c + 1} 2 {_pair(v)}" for e, ((a, b, c), v) in enumerate(zip(mesh.triangles,
                                                                                                 velocities), 1)]
    if points:
        lines.append("$ Field Points")
        lines += [f"{i} {p[0]:.15e} {p[1]:.15e} {p[2]:.15e}" for i, p in enumerate(points, 1)]
        lines.append("$ Field Cells")
        lines += [f"{c} {q[0] + 1} {q[1] + 1} {q[2] + 1} {q[3] + 1}" for c, q in enumerate(cells, 1)]
    lines.append("$ End of the File")
    with open(os.path.join(folder, "input.dat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, "input.fmm"), "w") as f:
        f.write("Leaf size, max level, expansion order, tolerance, nstk, max iterations / ncellmx, nleafmx, restart, "
                "field FMM, field order\n")
        f.write(fmm[0] + "\n" + fmm[1] + "\n")


def write_project(folder, mesh, args, points, cells=()):
    """The project of a body that pulsates with args.velocity (a number, or one a element),
    or, where that is None, is rigid under PLANE_WAVE."""
    pulsating = args.velocity is not None
    freqs = args.freq if len(args.freq) > 1 else args.freq * 2
    write_input(folder, f"{args.body}: {len(mesh.triangles)} elements", mesh, points, cells, solver=args.solver,
                threads=args.threads, waves=() if pulsating else [PLANE_WAVE],
                frequencies=(freqs[0], freqs[-1], len(args.freq)), rules=f"{args.hbie} 3 3 0 One",
                velocity=args.velocity if pulsating else 0.0, fmm=args.fmm or EXAMPLE_FMM)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("body", choices=sorted(BODIES))
    parser.add_argument("--fine", type=int, default=48, help="squares per side of the fine face, or icosphere level")
    parser.add_argument("--coarse", type=int, default=2, help="squares per side of the coarse faces, or level")
    parser.add_argument("--level", type=int, default=1, help="icosphere level of the sphere")
    parser.add_argument("--thickness", type=float, default=0.02)
    parser.add_argument("--freq", type=float, nargs="+", default=[300.0], help="one or more frequencies (linear)")
    parser.add_argument("--solver", type=int, default=1)
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--hbie", type=int, default=1)
    parser.add_argument("--velocity", type=float, default=None, help="pulsating body with this normal velocity")
    parser.add_argument("--field-offset", type=float, default=None,
                        help="one field point this far off every element, on the fluid side")
    parser.add_argument("--field-shell", type=float, nargs=2, default=None, metavar=("DISTANCE", "N"),
                        help="field points on the box DISTANCE outside the body's bounding box, N x N cells a face")
    parser.add_argument("--field-points", choices=["nodes-and-above"], default=None,
                        help="the mesh's nodes and the points 1 m above them (for the single triangle)")
    parser.add_argument("--fmm", nargs=2, default=None, metavar=("LINE2", "LINE3"), help="input.fmm value lines")
    args = parser.parse_args()
    mesh = BODIES[args.body](args)
    points, cells = [], []
    if args.field_shell is not None:
        points, cells = field_shell(mesh, args.field_shell[0], int(args.field_shell[1]))
    elif args.field_offset is not None:
        points = offset_field_points(mesh, args.field_offset)
    elif args.field_points == "nodes-and-above":
        points = list(mesh.nodes) + [(p[0], p[1], p[2] + 1.0) for p in mesh.nodes]
    write_project(args.folder, mesh, args, points, cells)
    print(f"{args.folder}: {len(mesh.triangles)} elements, {len(mesh.nodes)} nodes, {len(points)} field points")


if __name__ == "__main__":
    main()
