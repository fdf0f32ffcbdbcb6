/*
 * Plain value types for complex numbers, points and boxes, with the few inline vector operations
 * the geometry code needs; nothing here keeps state.
 */
#pragma once
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>

namespace orvanta {

using Complex = std::complex<double>;
using Point3 = std::array<double, 3>;

// An axis-aligned box by its lowest and highest corners.
struct Box3 {
  Point3 lower{};
  Point3 upper{};
};

inline double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline Point3 cross(const Point3& a, const Point3& b) {
  // The components follow the right-hand rule: cross({1,0,0}, {0,1,0}) gives {0,0,1}.
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline Point3 difference(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

inline double distance(const Point3& a, const Point3& b) {
  const Point3 d = difference(a, b);
  return std::sqrt(dot(d, d));
}

}  // namespace orvanta
