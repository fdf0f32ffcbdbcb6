#pragma once
// Targets close to one triangle, from a tenth to a ten-thousandth of its longest edge above
// its interior, the middle of an edge and a vertex, and an adaptive reference for the four
// element integrals there. The test of the near-singular integration and its benchmark
// (bench/bench_near_targets.cpp) judge the integrals on the same targets.
//
// The reference applies the 64-point rule on a triangle and accepts it when its four
// midpoint pieces agree with it to a tolerance far below any tested, refining each piece
// in turn otherwise: it splits where the error is, the integrals under test where the
// target is near.
#include <array>
#include <cmath>
#include <cstdint>

#include "solver/bem/element_integrals.h"
#include "solver/bem/quadrature.h"

namespace orvanta::test {

inline constexpr Complex close_target_wave_number{2.0, 0.15};

// The triangle in the plane z = 0, normal +z; its longest edge runs from the second vertex
// to the third.
inline constexpr std::array<Point3, 3> close_target_triangle{Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0.3, 0.8, 0}};

inline SourceTriangle close_target_element() {
  const auto& v = close_target_triangle;
  return {v[0], v[1], v[2], {0, 0, 1}, triangle_area(v[0], v[1], v[2])};
}

inline double close_target_longest_edge() { return std::sqrt(0.7 * 0.7 + 0.8 * 0.8); }

// Where a target stands on the triangle's plane before it is lifted.
struct TargetFoot {
  const char* name;
  double x, y;
};

inline constexpr std::array<TargetFoot, 3> close_target_feet{
    {{"interior", 0.43, 0.27}, {"edge", 0.5, 0.0}, {"vertex", 0.0, 0.0}}};

// Heights above the plane, as fractions of the longest edge.
inline constexpr std::array<double, 4> close_target_heights{1e-1, 1e-2, 1e-3, 1e-4};

// The target at a height above a foot. Its normal leans away from the element's, so that
// the adjoint and hypersingular kernels have no symmetry to cancel an error.
inline KernelTarget close_target(const TargetFoot& foot, double height) {
  const Point3 tilted{0.3 / 1.1, -0.2 / 1.1, std::sqrt(1.0 - 0.13 / 1.21)};
  return {{foot.x, foot.y, height * close_target_longest_edge()}, tilted};
}

inline std::array<Complex, 4> four_integrals(const ElementKernelIntegrals& in) {
  return {in.single_layer, in.double_layer, in.adjoint, in.hypersingular};
}

inline constexpr std::array<const char*, 4> four_integral_names{"single layer", "double layer", "adjoint",
                                                                 "hypersingular"};

// The four integrals and the integrals of their integrands' moduli.
struct IntegralEstimate {
  std::array<Complex, 4> value{};
  std::array<double, 4> magnitude{};

  void add(const IntegralEstimate& other) {
    for (int i = 0; i < 4; ++i) {
      value[i] += other.value[i];
      magnitude[i] += other.magnitude[i];
    }
  }
};

class AdaptiveReference {
 public:
  AdaptiveReference(const KernelTarget& target, const Point3& n_y, Complex k)
      : target_(target), n_y_(n_y), k_(k), rule_(make_triangle_rule(16)) {}

  IntegralEstimate integrate(const std::array<Point3, 3>& v) {
    // The tolerance follows the size of each integral: first taken from the rule on the
    // whole element, then from a first adaptive pass.
    const IntegralEstimate whole = on(v[0], v[1], v[2]);
    IntegralEstimate estimate = whole;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 4; ++i) tolerance_[i] = 1e-12 * std::abs(estimate.value[i]);
      estimate = refine(v[0], v[1], v[2], whole, 0);
    }
    return estimate;
  }

 private:
  IntegralEstimate on(const Point3& a, const Point3& b, const Point3& c) const {
    const double area = triangle_area(a, b, c);
    IntegralEstimate sums;
    for (std::int64_t q = 0; q < rule_.npoints; ++q) {
      ElementKernelIntegrals point;
      accumulate_kernel_point(rule_point(rule_, q, a, b, c), n_y_, target_, area * rule_.weight[q], k_, k_ * k_,
                              true, point);
      for (int i = 0; i < 4; ++i) {
        sums.value[i] += four_integrals(point)[i];
        sums.magnitude[i] += std::abs(four_integrals(point)[i]);
      }
    }
    return sums;
  }

  IntegralEstimate refine(const Point3& a, const Point3& b, const Point3& c, const IntegralEstimate& whole,
                          int depth) {
    const Point3 ab{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    const Point3 bc{(b[0] + c[0]) / 2, (b[1] + c[1]) / 2, (b[2] + c[2]) / 2};
    const Point3 ca{(c[0] + a[0]) / 2, (c[1] + a[1]) / 2, (c[2] + a[2]) / 2};
    const std::array<std::array<Point3, 3>, 4> pieces{{{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {bc, ca, ab}}};
    std::array<IntegralEstimate, 4> parts;
    IntegralEstimate sum;
    for (int p = 0; p < 4; ++p) {
      parts[p] = on(pieces[p][0], pieces[p][1], pieces[p][2]);
      sum.add(parts[p]);
    }
    bool converged = true;
    for (int i = 0; i < 4; ++i) converged = converged && std::abs(sum.value[i] - whole.value[i]) <= tolerance_[i];
    if (converged || depth == 40) return sum;
    IntegralEstimate refined;
    for (int p = 0; p < 4; ++p) refined.add(refine(pieces[p][0], pieces[p][1], pieces[p][2], parts[p], depth + 1));
    return refined;
  }

  KernelTarget target_;
  Point3 n_y_;
  Complex k_;
  TriangleRule rule_;
  std::array<double, 4> tolerance_{};
};

}  // namespace orvanta::test
