#!/usr/bin/env python3
r"""Writes a project folder (input.dat, input.fmm) of a pulsating sphere, or of a sphere in a
plane wave.

The sphere is an icosphere of 20 * 4^level flat triangles centred at the origin, whose
vertex order makes the normal (x2 - x1) x (x3 - x1) point into the body, with the fluid
outside; every element is given the normal velocity along that normal. With --plane-wave
the header adds one plane wave of 1 Pa, p = exp(i k d.x) with d the unit direction, its
phase zero at the centre of the sphere, and the velocity is 0 unless --velocity is given:
a rigid sphere scattering the wave. Optional field points lie on rings in the plane z = 0
around the sphere: several from --field-inner to --field-outer joined into quadrilateral
field cells, or one ring at --field-inner without cells (its points then have no normal:
no velocity in the results, no field zone in the Tecplot file). Or, with --field-latlong
NLAT NLON, on a latitude-longitude grid over the sphere of radius --field-inner: latitudes
pi (i + 0.5) / NLAT from +z, longitudes 2 pi j / NLON, each latitude joined to the next by
cells (the longitudes wrap round), so that the points crowd towards the poles.

The bundled example: scripts/make_sphere_project.py examples/pulsating_sphere --level 2 --solver 3 \
    --field-rings 4 --hbie 1
A rigid sphere of radius 0.1 m (1,280 elements) in a plane wave along z, 1 to 4 kHz:
    scripts/make_sphere_project.py /tmp/rigid_sphere --radius 0.1 --level 3 --freq 1000 4000 4 \
        --plane-wave 0 0 1
"""
import argparse
import math
import os


def icosphere(radius, level):
    t = (1.0 + math.sqrt(5.0)) / 2.0
    nodes = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
             (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
             (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
             (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]

    def on_sphere(p):
        n = math.sqrt(sum(c * c for c in p))
        return tuple(radius * c / n for c in p)

    nodes = [on_sphere(p) for p in nodes]
    for _ in range(level):
        midpoints = {}

        def midpoint(a, b):
            key = (min(a, b), max(a, b))
            if key not in midpoints:
                nodes.append(on_sphere(tuple((nodes[a][i] + nodes[b][i]) / 2 for i in range(3))))
                midpoints[key] = len(nodes) - 1
            return midpoints[key]

        refined = []
        for a, b, c in faces:
            ab, bc, ca = midpoint(a, b), midpoint(b, c), midpoint(c, a)
            refined += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = refined

    oriented = []
    for a, b, c in faces:
        p, q, r = nodes[a], nodes[b], nodes[c]
        u = [q[i] - p[i] for i in range(3)]
        v = [r[i] - p[i] for i in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        centroid = [(p[i] + q[i] + r[i]) / 3 for i in range(3)]
        outward = sum(n[i] * centroid[i] for i in range(3)) > 0
        oriented.append((a, c, b) if outward else (a, b, c))
    return nodes, oriented


def write_model_blocks(f, nodes, faces, velocity, points, cells):
    """The model blocks of input.dat, from the node block to the end line: every element
    given the normal velocity `velocity` (one number, or one per element); field points and
    cells (0-based) when there are any."""
    velocities = velocity if isinstance(velocity, (list, tuple)) else [velocity] * len(faces)
    f.write("$ Nodes:\n")
    for i, p in enumerate(nodes, 1):
        f.write(f"{i} {p[0]:.15e} {p[1]:.15e} {p[2]:.15e}\n")
    f.write("$ Elements and Boundary Conditions:\n")
    for e, ((a, b, c), v) in enumerate(zip(faces, velocities), 1):
        f.write(f"{e} {a + 1} {b + 1} {c + 1} 2 ({v:.6e}, 0.0)\n")
    if points:
        f.write("$ Field Points\n")
        for i, p in enumerate(points, 1):
            f.write(f"{i} {p[0]:.15e} {p[1]:.15e} {p[2]:.15e}\n")
        f.write("$ Field Cells\n")
        for c, q in enumerate(cells, 1):
            f.write(f"{c} {q[0] + 1} {q[1] + 1} {q[2] + 1} {q[3] + 1}\n")
    f.write("$ End of the File\n")


def ring_cells(rings, per_ring):
    """The quadrilateral cells (0-based) between neighbouring rings of `per_ring` points each,
    the points of a ring running round and wrapping."""
    cells = []
    for i in range(rings - 1):
        for j in range(per_ring):
            a = i * per_ring + j
            b = i * per_ring + (j + 1) % per_ring
            cells.append((a, b, b + per_ring, a + per_ring))
    return cells


def polar_grid(inner, outer, rings, sectors):
    """`rings` rings of `sectors` points in the plane z = 0, from radius `inner` to `outer`,
    and the quadrilateral cells (0-based) between neighbouring rings: none for one ring."""
    points = []
    for i in range(rings):
        r = inner + (outer - inner) * i / max(rings - 1, 1)
        for j in range(sectors):
            phi = 2 * math.pi * j / sectors
            points.append((r * math.cos(phi), r * math.sin(phi), 0.0))
    return points, ring_cells(rings, sectors)


def latlong_grid(radius, nlat, nlon):
    """`nlat` latitudes of `nlon` points on the sphere of `radius`, and the quadrilateral
    cells (0-based) between neighbouring latitudes, the longitudes wrapping round."""
    points = []
    for i in range(nlat):
        theta = math.pi * (i + 0.5) / nlat
        for j in range(nlon):
            phi = 2 * math.pi * j / nlon
            points.append((radius * math.sin(theta) * math.cos(phi), radius * math.sin(theta) * math.sin(phi),
                           radius * math.cos(theta)))
    return points, ring_cells(nlat, nlon)


def check_arguments(parser, args):
    """Refuses, with a message, what would write no model, no field point where one is
    asked for, or field cells of zero area."""
    if args.radius <= 0.0:
        parser.error("--radius must be above 0")
    if args.plane_wave and not any(args.plane_wave):
        parser.error("--plane-wave needs a direction other than (0, 0, 0)")
    if args.field_rings < 0:
        parser.error("--field-rings must be 0 or more")
    if args.field_latlong:
        if args.field_rings:
            parser.error("--field-latlong and --field-rings exclude each other")
        if args.field_latlong[0] < 2 or args.field_latlong[1] < 3:
            parser.error("--field-latlong needs 2 latitudes or more and 3 longitudes or more: with fewer, the "
                         "field cells have zero area")
    if args.field_rings >= 1 and args.field_sectors < 1:
        parser.error("--field-sectors must be 1 or more")
    if args.field_rings >= 2:
        if args.field_sectors < 3:
            parser.error(f"{args.field_rings} rings need --field-sectors 3 or more: with fewer, the field cells "
                         "have zero area")
        if args.field_inner == args.field_outer:
            parser.error(f"{args.field_rings} rings need --field-inner and --field-outer to differ: rings of one "
                         "radius make field cells of zero area (--field-rings 1 writes one ring)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--radius", type=float, default=1.0)
    parser.add_argument("--level", type=int, default=2, help="subdivisions: 20 * 4^level triangles")
    parser.add_argument("--velocity", type=float,
                        help="normal velocity (m/s) along the normal (default 1, or 0 with --plane-wave)")
    parser.add_argument("--solver", type=int, default=3, help="1 FMM, 2 ACA, 3 CBEM, 4 HFBEM")
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--hbie", type=int, default=0, choices=(0, 1), help="1: the Burton-Miller (dual) form")
    parser.add_argument("--freq", type=float, nargs=3, default=[50.0, 250.0, 5], metavar=("FREQ1", "FREQ2", "NFREQ"))
    parser.add_argument("--plane-wave", type=float, nargs=3, metavar=("DX", "DY", "DZ"),
                        help="add a plane wave of 1 Pa travelling along (DX, DY, DZ), phase 0 at the origin")
    parser.add_argument("--field-rings", type=int, default=0,
                        help="rings of field points (0: none; 1: one ring at --field-inner, without cells)")
    parser.add_argument("--field-sectors", type=int, default=24, help="points per ring")
    parser.add_argument("--field-inner", type=float, default=1.5, help="radius of the inner ring, in sphere radii")
    parser.add_argument("--field-outer", type=float, default=5.0, help="radius of the outer ring, in sphere radii")
    parser.add_argument("--field-latlong", type=int, nargs=2, metavar=("NLAT", "NLON"),
                        help="field points on a latitude-longitude grid at --field-inner, with cells")
    args = parser.parse_args()
    check_arguments(parser, args)
    velocity = args.velocity if args.velocity is not None else (0.0 if args.plane_wave else 1.0)

    nodes, faces = icosphere(args.radius, args.level)
    points, cells = ([], [])
    if args.field_latlong:
        points, cells = latlong_grid(args.field_inner * args.radius, *args.field_latlong)
    elif args.field_rings >= 1:
        points, cells = polar_grid(args.field_inner * args.radius, args.field_outer * args.radius, args.field_rings,
                                   args.field_sectors)

    os.makedirs(args.folder, exist_ok=True)
    freq1, freq2, nfreq = args.freq
    with open(os.path.join(args.folder, "input.dat"), "w") as f:
        if args.plane_wave:
            d = args.plane_wave
            f.write(f"Sphere in a plane wave along ({d[0]:g}, {d[1]:g}, {d[2]:g}): radius {args.radius:g} m, "
                    f"{len(faces)} elements, v = {velocity:g} m/s\n")
        else:
            f.write(f"Pulsating sphere: radius {args.radius:g} m, {len(faces)} elements, v = {velocity:g} m/s\n")
        f.write(f"Complete  {args.solver}  {args.threads}      ! job, solver (1 FMM, 2 ACA, 3 CBEM, 4 HFBEM), threads\n")
        f.write("Full  0  0.d0        ! space, symmetry plane, its coefficient\n")
        f.write(f"{len(faces)} {len(nodes)} {len(points)} {len(cells)} 1   ! elements, nodes, field points, cells, panels\n")
        if args.plane_wave:
            f.write("1 0                  ! plane waves, user incident field (1 = input.inc)\n")
            f.write(f"(1.0, 0.0) {args.plane_wave[0]:.15g} {args.plane_wave[1]:.15g} {args.plane_wave[2]:.15g}"
                    "   ! amplitude (Pa), direction\n")
        else:
            f.write("0 0                  ! plane waves, user incident field (1 = input.inc)\n")
        f.write("0 0                  ! monopoles, dipoles\n")
        f.write("343.0 1.21 2.d-5 1.d-12 0.0   ! cspeed, rou, phi_ref, I_ref, k_ratio\n")
        f.write(f"{freq1:g} {freq2:g} {int(nfreq)} 0 0   ! Freq1, Freq2, nfreq, NOctave, update BCs\n")
        f.write(f"{args.hbie} 3 3 0 One          ! HBIE, nruleb, nrulef, animation, Tecplot data\n")
        write_model_blocks(f, nodes, faces, velocity, points, cells)
    with open(os.path.join(args.folder, "input.fmm"), "w") as f:
        f.write("Leaf size, max level, expansion order, tolerance, nstk, max iterations / ncellmx, nleafmx, restart, field FMM, field order\n")
        f.write("300 10 16 1.d-4 150000000 300\n")
        f.write("100000 50000 50 0 10\n")


if __name__ == "__main__":
    main()
