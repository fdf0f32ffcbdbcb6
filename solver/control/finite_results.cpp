#include "solver/control/finite_results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "textio/stop.h"

namespace orvanta {

namespace {

// Beyond this distance from the origin the square of a distance between two points may
// overflow, and every kernel value there is NaN.
constexpr double farthest_coordinate = 1e150;

bool is_finite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Entry i of `values`, where the array has one (an array of another job may be empty).
bool finite_at(std::span<const Complex> values, std::size_t i) { return i >= values.size() || is_finite(values[i]); }

}  // namespace

void check_boundary_results_finite(const BoundaryModel& model, std::span<const Complex> solution) {
  for (std::size_t e = 0; e < solution.size(); ++e) {
    if (is_finite(solution[e]) && finite_at(model.bc_value, e)) continue;
    textio::stop_solve_failure(" The boundary solution is not finite (NaN or Infinity) at element " +
                               std::to_string(e + 1) +
                               ": values of the model overflow the number range. Check the coordinates, boundary "
                               "values, sources and medium in input.dat.");
  }
}

void check_field_results_finite(const BoundaryModel& model, const FieldResults& field) {
  for (std::size_t i = 0; i < field.field_p.size(); ++i) {
    if (is_finite(field.field_p[i]) && finite_at(field.field_v, i) && finite_at(field.field_p_scat, i) &&
        finite_at(field.field_v_scat, i)) {
      continue;
    }
    std::string text = " The solution at field point " + std::to_string(i + 1) + " is not finite (NaN or Infinity)";
    const Point3& x = model.field_xyz[i];
    const double reach = std::max({std::abs(x[0]), std::abs(x[1]), std::abs(x[2])});
    if (reach >= farthest_coordinate) {
      char distance[32];
      std::snprintf(distance, sizeof distance, "%.1e", reach);
      text += ": the point lies too far out (" + std::string(distance) +
              " m) to compute distances from. Check its coordinates in input.dat.";
    } else {
      text += ": values of the model overflow the number range. Check the coordinates, boundary values, sources "
              "and medium in input.dat.";
    }
    textio::stop_solve_failure(text);
  }
}

}  // namespace orvanta
