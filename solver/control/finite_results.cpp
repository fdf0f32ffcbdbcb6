/*
 * Checks after each solve that the boundary and field results, and the values derived from them,
 * are finite numbers. On the first failure the run stops with a message naming the quantity and
 * the place that overflowed. The boundary and field checks look at the raw solutions.
 * check_derived_results_finite recomputes velocities, table quantities, sound power, panel
 * contributions and, when a Tecplot set is due, nodal averages, the same way the writers would.
 */
#include "solver/control/finite_results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "solver/common/normal_velocity.h"
#include "solver/control/frequency_list.h"
#include "solver/control/frequency_response_files.h"
#include "solver/control/result_tables.h"
#include "solver/control/sound_levels.h"
#include "solver/control/tecplot_writer.h"
#include "textio/format.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// Beyond this distance from the origin the square of a distance between two points may
// overflow, and every kernel value there is NaN.
constexpr double farthest_coordinate = 1e150;

bool is_finite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Entry i of `values`, where the array has one (an array of another job may be empty).
bool finite_at(std::span<const Complex> values, std::size_t i) { return i >= values.size() || is_finite(values[i]); }

// The quantities a table row or a Tecplot record shows of its pressure p and velocity v:
// the first that is not a finite number, or an empty text.
std::string_view overflowing_row_quantity(Complex p, Complex v, const RunParameters& run) {
  // Quantities are tried in the order named_quantities lists them, so the message names the first
  // one in a row that overflows.
  for (const auto& [quantity, value] : named_quantities(row_quantities(p, v, run.phi_ref, run.I_ref))) {
    if (!std::isfinite(value)) return quantity;
  }
  return {};
}

std::string place(std::string_view quantity, std::string_view where, std::size_t index) {
  return std::string(quantity) + " at " + std::string(where) + " " + std::to_string(index + 1);
}

[[noreturn]] void stop_for_overflow(const std::string& what, const FrequencyState& state) {
  // The frequency as its header shows it.
  std::string freq = written_frequency(state.freq);
  // Leading spaces of the written form are removed before it goes into the sentence.
  freq.erase(0, freq.find_first_not_of(' '));
  textio::stop_solve_failure(" The " + what + " overflows the number range at frequency no. " +
                             std::to_string(state.ifreq) + ", f = " + freq +
                             " (Hz). Check the boundary values, sources and medium in input.dat.");
}

}  // namespace

void check_boundary_results_finite(const BoundaryModel& model, std::span<const Complex> solution) {
  for (std::size_t e = 0; e < solution.size(); ++e) {
    // bc_value may be shorter or empty; finite_at treats a missing entry as finite, so only the
    // solution itself is then checked.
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
    // The reach is the largest absolute coordinate. At 1e150 or more, the message blames the
    // point's position rather than the model's values.
    if (reach >= farthest_coordinate) {
      char distance[32];
      // The %.1e format keeps the number short, for example 2.0e+151, and 32 bytes hold any double
      // printed this way.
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

void check_derived_results_finite(const BoundaryModel& model, const RunParameters& run, const FrequencyState& state,
                                  std::span<const Complex> solution, const FieldResults& field) {
  // The velocities the writers will turn the normal derivatives into.
  std::vector<Complex> velocity(solution.size());
  for (std::size_t e = 0; e < solution.size(); ++e) {
    // The stored normal derivative is converted with the angular frequency and the density.
    velocity[e] = normal_velocity(model.bc_value[e], state.omega, run.rou);
    // A non-finite velocity is named as such, before the row quantities derived from it are
    // checked.
    if (!is_finite(velocity[e])) stop_for_overflow(place("normal velocity", "element", e), state);
    const std::string_view quantity = overflowing_row_quantity(solution[e], velocity[e], run);
    if (!quantity.empty()) stop_for_overflow(place(quantity, "element", e), state);
  }

  for (std::size_t i = 0; i < field.field_p.size(); ++i) {
    std::string_view quantity = overflowing_row_quantity(field.field_p[i], field.field_v[i], run);
    // Scattered parts are tested by their magnitude, which can overflow even when both components
    // are finite. For example, components of 1.5e308 give a magnitude of about 2.1e308, which is
    // infinite.
    if (quantity.empty() && !std::isfinite(std::abs(field.field_p_scat[i]))) quantity = "scattered pressure amplitude";
    if (quantity.empty() && !std::isfinite(std::abs(field.field_v_scat[i]))) quantity = "scattered velocity amplitude";
    if (!quantity.empty()) stop_for_overflow(place(quantity, "field point", i), state);
  }

  const double watts = radiated_sound_power(model, solution, velocity);
  // The level is checked separately, since a finite power can still give a non-finite level.
  if (!std::isfinite(watts)) stop_for_overflow("sound power", state);
  if (!std::isfinite(sound_power_level(watts))) stop_for_overflow("sound power level", state);

  // Panel shares exist only with two or more panels and some field points. They are taken at the
  // point of largest pressure, which the message names.
  if (model.npanels >= 2 && model.nfield != 0) {
    const FieldMaximum maximum = largest_field_pressure(field.field_p);
    const std::vector<double> shares = panel_contributions(field, model.npanels, maximum.point, maximum.p_max);
    for (std::size_t j = 0; j < shares.size(); ++j) {
      if (std::isfinite(shares[j])) continue;
      stop_for_overflow(place("contribution of panel " + std::to_string(j + 1), "field point",
                              static_cast<std::size_t>(maximum.point)),
                        state);
    }
  }

  // The Tecplot file shows the element values averaged at the nodes.
  if (tecplot_data_set_due(run, state.ifreq)) {
    // The averaging is done only for frequencies that write a Tecplot data set.
    const NodalAverages nodes = average_element_values_at_nodes(model, solution, velocity);
    for (std::size_t n = 0; n < nodes.node_p.size(); ++n) {
      const std::string_view quantity = overflowing_row_quantity(nodes.node_p[n], nodes.node_v[n], run);
      // Node numbers in the message start at 1, because place adds one to the index.
      if (!quantity.empty()) stop_for_overflow(place(quantity, "node", n), state);
    }
  }
}

}  // namespace orvanta
