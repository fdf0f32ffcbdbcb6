// Accuracy and cost of the near-singular integration for targets close to one triangle,
// with the constants compiled in (near_distance_ratio, near_max_depth in
// solver/bem/element_integrals.h): the targets of the test (bem/close_targets.h), above
// the interior, the middle of an edge and a vertex at heights of a tenth to a
// ten-thousandth of the longest edge. Per height it prints the most pieces the rule is
// applied on and, for each of the four integrals, the largest error against the adaptive
// reference over the three targets, relative to the integral's modulus.
//   bench_near_targets [rule id]   (default 8, the 6-point rule)
// bench/near_singular_constants.sh --near-targets builds it with other constants.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bem/close_targets.h"
#include "solver/bem/element_integrals.h"
#include "solver/bem/quadrature.h"

namespace {

using namespace orvanta;

// The pieces the near-singular integration applies the rule on, counted by splitting the
// element the way solver/bem/element_integrals.cpp does and integrating on the pieces in
// the same order. The integrals are returned beside the count: main checks that they are
// the solver's own to rounding, so a count that no longer follows the solver shows.
struct CountedPieces {
  std::int64_t pieces = 0;
  ElementKernelIntegrals integrals;
};

struct PieceCounter {
  KernelTarget target;
  Point3 n_y;
  Complex k;
  int max_depth;
  double coincident_squared;
  CountedPieces counted;

  static double longest_squared(const Point3& a, const Point3& b, const Point3& c) {
    const Point3 ab = difference(b, a), bc = difference(c, b), ca = difference(a, c);
    return std::max({dot(ab, ab), dot(bc, bc), dot(ca, ca)});
  }

  void split(const Point3& a, const Point3& b, const Point3& c, double scale, int depth) {
    const Point3 centroid{(a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0, (a[2] + b[2] + c[2]) / 3.0};
    const Point3 r = difference(target.x, centroid);
    if (depth < max_depth && dot(r, r) < near_distance_ratio * near_distance_ratio * longest_squared(a, b, c)) {
      const auto mid = [](const Point3& u, const Point3& v) {
        return Point3{0.5 * (u[0] + v[0]), 0.5 * (u[1] + v[1]), 0.5 * (u[2] + v[2])};
      };
      const Point3 ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      split(a, ab, ca, 0.25 * scale, depth + 1);
      split(ab, b, bc, 0.25 * scale, depth + 1);
      split(ca, bc, c, 0.25 * scale, depth + 1);
      split(bc, ca, ab, 0.25 * scale, depth + 1);
      return;
    }
    ++counted.pieces;
    const TriangleRule& rule = current_triangle_rule();
    for (std::int64_t q = 0; q < rule.npoints; ++q) {
      const Point3 y = rule_point(rule, q, a, b, c);
      const Point3 d = difference(y, target.x);
      if (dot(d, d) <= coincident_squared) continue;
      accumulate_kernel_point(y, n_y, target, scale * rule.weight[q], k, k * k, true, counted.integrals);
    }
  }
};

CountedPieces count_pieces(const KernelTarget& target, const SourceTriangle& e, Complex k) {
  const double longest = PieceCounter::longest_squared(e.p1, e.p2, e.p3);
  const Point3 twice_area = cross(difference(e.p2, e.p1), difference(e.p3, e.p1));
  const bool needle = longest > near_needle_aspect * std::sqrt(dot(twice_area, twice_area));
  const double near_radius_squared = near_distance_ratio * near_distance_ratio * longest;
  PieceCounter counter{target, e.normal, k, needle ? near_needle_max_depth : near_max_depth,
                       1e-24 * near_radius_squared, {}};
  counter.split(e.p1, e.p2, e.p3, e.area, 0);
  return counter.counted;
}

bool agree(Complex a, Complex b) { return std::abs(a - b) <= 1e-13 * std::abs(b); }

// Two significant digits, as the tables of docs/performance.md write them: 0.52, 2.5,
// 1.4e-5, 2.0e2.
std::string two_digits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1e", v);
  const double rounded = std::strtod(text, nullptr);
  if (rounded >= 0.1 && rounded < 10.0) {
    std::snprintf(text, sizeof text, rounded < 1.0 ? "%.2f" : "%.1f", rounded);
    return text;
  }
  const std::string s = text;
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  return s.substr(0, e + 1) + std::to_string(exponent);
}

std::string with_thousands(std::int64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t rule_id = argc > 1 ? std::atoll(argv[1]) : 8;
  if (argc > 2) {
    std::fprintf(stderr, "usage: bench_near_targets [rule id]\n");
    return 2;
  }
  set_triangle_rule(rule_id);
  const SourceTriangle e = test::close_target_element();
  const Complex k = test::close_target_wave_number;

  std::printf("near_distance_ratio = %g, near_max_depth = %d, rule %lld (%lld points)\n", near_distance_ratio,
              near_max_depth, static_cast<long long>(rule_id),
              static_cast<long long>(current_triangle_rule().npoints));
  std::printf("| height | pieces | single layer | double layer | adjoint | hypersingular |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (double height : test::close_target_heights) {
    std::int64_t most_pieces = 0;
    std::array<double, 4> largest{};
    for (const test::TargetFoot& foot : test::close_target_feet) {
      const KernelTarget target = test::close_target(foot, height);
      const test::IntegralEstimate reference =
          test::AdaptiveReference(target, e.normal, k).integrate(test::close_target_triangle);
      const std::array<Complex, 4> got = test::four_integrals(integrate_element_kernels_full_space(target, e, k));
      const CountedPieces counted = count_pieces(target, e, k);
      const std::array<Complex, 4> recounted = test::four_integrals(counted.integrals);
      for (int i = 0; i < 4; ++i) {
        if (!agree(recounted[i], got[i])) {
          std::fprintf(stderr, "the piece count no longer follows the solver's splitting (%s above the %s at %g)\n",
                       test::four_integral_names[i], foot.name, height);
          return 1;
        }
        largest[i] = std::max(largest[i], std::abs(got[i] - reference.value[i]) / std::abs(reference.value[i]));
      }
      most_pieces = std::max(most_pieces, counted.pieces);
    }
    std::printf("| 1e%ld | %s | %s | %s | %s | %s |\n", std::lround(std::log10(height)),
                with_thousands(most_pieces).c_str(), two_digits(largest[0]).c_str(), two_digits(largest[1]).c_str(),
                two_digits(largest[2]).c_str(), two_digits(largest[3]).c_str());
  }
  return 0;
}
