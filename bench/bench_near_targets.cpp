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
      for (int i = 0; i < 4; ++i) {
        largest[i] = std::max(largest[i], std::abs(got[i] - reference.value[i]) / std::abs(reference.value[i]));
      }
      most_pieces = std::max(most_pieces, count_near_pieces(target, e));
    }
    std::printf("| 1e%ld | %s | %s | %s | %s | %s |\n", std::lround(std::log10(height)),
                with_thousands(most_pieces).c_str(), two_digits(largest[0]).c_str(), two_digits(largest[1]).c_str(),
                two_digits(largest[2]).c_str(), two_digits(largest[3]).c_str());
  }
  return 0;
}
