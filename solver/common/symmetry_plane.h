#pragma once
// The symmetry plane of a half space and mirror images in it, for every kernel, expansion
// and cell that adds the image sources.
#include "solver/common/geometry_types.h"

namespace orvanta {

// The symmetry plane through the origin of a half space: axis 0, 1, 2 mirrors x, y, z
// (SymPlane 1, 2, 3); every image term carries `coefficient` (RHCoef).
struct SymmetryPlane {
  int axis = 0;
  double coefficient = 0.0;
};

// The mirror image of a point or a direction in the plane where coordinate `axis` is zero.
inline Point3 mirrored(const Point3& p, int axis) {
  Point3 m = p;
  m[axis] = -m[axis];
  return m;
}

// The mirror image of a box in that plane.
inline Box3 mirrored(const Box3& box, int axis) {
  Box3 image = box;
  image.lower[axis] = -box.upper[axis];
  image.upper[axis] = -box.lower[axis];
  return image;
}

}  // namespace orvanta
