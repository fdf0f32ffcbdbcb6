#!/usr/bin/python3
"""Project folders where field points by FMM are hard to get right: bodies beside a
reflecting plane with points a fraction of a millimetre off them, and a compact source at
a very low frequency under far points.

  bench/field_fmm_cases.py FOLDER box-beside-plane [--cluster-y -5.2]
  bench/field_fmm_cases.py FOLDER sphere-and-speck
  bench/field_fmm_cases.py FOLDER plate-patch

box-beside-plane: a rigid box of 1 m, 5 x 5 squares a face, its nearest face 6 cm from
  the plane y = 0 on the negative side (Half 2, RHCoef 0.6), under a plane wave at
  13.2 Hz; points 0.6 mm off 150 of its 300 elements and a cluster of 400 about
  (7, -6, -6), about 10 m away (--cluster-y moves it along y). Leaves of 16, tolerance
  1e-6, field order 16.
sphere-and-speck: a rigid sphere of 80 elements (radius 0.81 m, centre 4.3 m from the
  plane x = 0) and a vibrating speck of 20 (radius 1 cm, 1.7 mm from the plane) in the
  half space x > 0 with RHCoef -1, at 31.3 Hz; points on two spheres of 2.74 m about
  (3.36, -1.44, 0.70), 242 and 1,568 points in cells. Leaves of 6, tolerance 1e-6, field
  order 16.
plate-patch: an open plate 2.74 x 0.51 m in 33 x 6 squares, tilted, in full space; 18
  elements of a patch vibrate with different complex velocities at 7.66 Hz (ka 0.2);
  1,800 points in cells on a sphere of 6.4 m. The bundled example's input.fmm with the
  field FMM on (field order 10).

The boundary is solved densely (solver_type 3) in each. The models, the frequencies and
the settings are fixed to the last digit of their positions: the box's points are drawn
by numpy's default_rng(1) (150 of the elements, then the cluster's normal offsets of
0.2 m), so this needs numpy.
"""
import argparse
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
import fmm_meshes  # noqa: E402  (Mesh, the shapes, the project writer)

BOX_CLUSTER_Y = -6.0


def reversed_cells(cells):
    """The same cells the other way round: their normals turned over."""
    return [(a, d, c, b) for a, b, c, d in cells]


def sphere_points(centre, radius, nlat, nlon):
    """nlat x nlon points on the sphere about `centre` (latitudes at the middles of equal
    steps), in cells whose normals point into it."""
    points, cells = fmm_meshes.latitude_shells([radius], nlat, nlon)
    points = [tuple(centre[i] + p[i] for i in range(3)) for p in points]
    return points, reversed_cells(cells)


def box_beside_plane(folder, cluster_y=BOX_CLUSTER_Y, solver=3, threads=0):
    import numpy  # only this case needs it

    mesh = fmm_meshes.Mesh()
    mesh.add_box((-0.5, -1.06, -0.5), (0.5, -0.06, 0.5), lambda face: (5, 5))
    mesh.merge_nodes()
    rng = numpy.random.default_rng(1)
    near = fmm_meshes.offset_field_points(mesh, 0.0006)
    points = [near[e] for e in rng.choice(len(mesh.triangles), 150, replace=False)]
    points += [(7.0 + x, cluster_y + y, -6.0 + z) for x, y, z in rng.normal(0.0, 0.2, (400, 3)).tolist()]
    norm = math.sqrt(0.3 ** 2 + 0.2 ** 2 + 1.0)
    fmm_meshes.write_input(
        folder, f"rigid box 1 m, 6 cm from the plane y = 0 (RHCoef 0.6); points 0.6 mm off its faces and a "
        f"cluster at y = {cluster_y:g}", mesh, points, solver=solver, threads=threads, space="Half  2  0.6",
        waves=[(1.0, (0.3 / norm, 0.2 / norm, -1.0 / norm))], frequencies=(13.2, 13.2, 1), rules="0 3 6 0 One",
        fmm=("16 10 16 1.d-6 150000000 300", "100000 50000 50 1 16"))


SPHERE_CENTRE, SPHERE_RADIUS = (4.323208769115721, 0.0, 0.0), 0.8060999254020537
SPECK_CENTRE, SPECK_RADIUS = (0.01025494803775029, -6.465546631738662, 3.138611496689023), 0.01
POINTS_CENTRE = (3.364774586653949, -1.436788140386369, 0.6974692214864535)
POINTS_RADII = (2.7396314867822595, 2.7399989276560652)


def sphere_and_speck(folder, solver=3, threads=0):
    mesh = fmm_meshes.Mesh()
    fmm_meshes.add_sphere(mesh, SPHERE_CENTRE, SPHERE_RADIUS, 1)
    rigid = len(mesh.triangles)
    fmm_meshes.add_sphere(mesh, SPECK_CENTRE, SPECK_RADIUS, 0)
    points, cells = sphere_points(POINTS_CENTRE, POINTS_RADII[0], 11, 22)
    fine, fine_cells = sphere_points(POINTS_CENTRE, POINTS_RADII[1], 28, 56)
    cells += [tuple(len(points) + i for i in cell) for cell in fine_cells]
    points += fine
    velocity = [0.0] * rigid + [1.0] * (len(mesh.triangles) - rigid)
    fmm_meshes.write_input(
        folder, "rigid sphere and a vibrating speck 1.7 mm from the plane x = 0 (RHCoef -1)", mesh, points, cells,
        solver=solver, threads=threads, space="Half  1  -1.0", frequencies=(31.30799723, 31.30799723, 1),
        rules="0 4 6 0 One", velocity=velocity, fmm=("6 10 16 1.d-6 150000000 500", "2000000 1000000 50 1 16"))


# Three corners of the plate (its centre is the origin) and the complex velocities of its
# patch's elements, 0-based.
PLATE_CORNERS = ((-0.4407732114893697, -1.216093078330133, -0.5151609384721271),  # first node
                 (0.6011419568830938, 0.8994560564069669, 0.876448139894305),  # along the 33 squares
                 (-0.6011419568830938, -0.8994560564069669, -0.876448139894305))  # along the 6
PATCH = {168: 0.8974738569 - 0.09908179868j, 169: -0.6150165764 - 0.8713785623j, 170: 0.3481736741 + 0.03948532069j,
         171: 0.7433704902 - 0.005144254004j, 172: -0.3148153653 - 0.840065273j, 173: 0.01918705483 + 0.3785472275j,
         234: -0.6650455754 + 1.91467536j, 235: -0.3331364565 - 0.2462498159j, 236: -1.51510613 + 0.7337606675j,
         237: -0.8461865985 - 0.9217304157j, 238: -0.6181675618 - 0.5285709204j, 239: 0.5783439914 - 0.7672256309j,
         240: -0.3128736528 + 1.444551685j, 301: 1.125775492 - 1.02818406j, 302: 0.8710715886 + 1.13718242j,
         303: 0.2467405523 - 0.4892607773j, 304: -1.708250388 - 0.5084538278j, 305: -1.329382243 - 0.02319923808j}
PLATE_POINTS_RADIUS = 6.394889427050846


def plate_patch(folder, solver=3, threads=0):
    corner, along_long, along_short = PLATE_CORNERS
    long_edge = [along_long[i] - corner[i] for i in range(3)]
    short_edge = [along_short[i] - corner[i] for i in range(3)]
    mesh = fmm_meshes.Mesh()
    normal = [short_edge[1] * long_edge[2] - short_edge[2] * long_edge[1],
              short_edge[2] * long_edge[0] - short_edge[0] * long_edge[2],
              short_edge[0] * long_edge[1] - short_edge[1] * long_edge[0]]
    mesh.add_rectangle(corner, short_edge, long_edge, 6, 33, normal)
    velocity = [PATCH.get(e, 0.0) for e in range(len(mesh.triangles))]
    points, cells = sphere_points((0.0, 0.0, 0.0), PLATE_POINTS_RADIUS, 30, 60)
    fmm_meshes.write_input(
        folder, "open plate 2.74 x 0.51 m, vibrating patch, 7.66 Hz; points on a sphere of 6.4 m", mesh, points, cells,
        solver=solver, threads=threads, frequencies=(7.658488761, 7.658488761, 1), rules="1 3 4 0 One",
        velocity=velocity, fmm=(fmm_meshes.EXAMPLE_FMM[0], "100000 50000 50 1 10"))


CASES = {"box-beside-plane": box_beside_plane, "sphere-and-speck": sphere_and_speck, "plate-patch": plate_patch}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("case", choices=list(CASES))
    parser.add_argument("--cluster-y", type=float, default=BOX_CLUSTER_Y, help="box-beside-plane: the cluster's y")
    parser.add_argument("--solver", type=int, default=3)
    parser.add_argument("--threads", type=int, default=0)
    args = parser.parse_args()
    extra = {"cluster_y": args.cluster_y} if args.case == "box-beside-plane" else {}
    CASES[args.case](args.folder, solver=args.solver, threads=args.threads, **extra)
    print(f"{args.folder}: {args.case}")


if __name__ == "__main__":
    main()
