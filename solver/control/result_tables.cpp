/*
 * Writes the results of one frequency. It first turns the model's boundary values into normal
 * velocities in place. It then writes the boundary table, and the field table when field points
 * exist, and derives the field maximum, the radiated power and its level. write_frequency_results
 * drives this order and hands the FrequencyResponse it returns to the response and panel record
 * writers. Each table is built as one string and streamed in a single write.
 */
#include "solver/control/result_tables.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "solver/bem/element_integrals.h"
#include "solver/common/normal_velocity.h"
#include "solver/control/frequency_response_files.h"
#include "solver/control/sound_levels.h"
#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

using textio::format_e;
using textio::format_i;
using textio::format_record;

// Appends "  (re,im)" with both parts through format_e at width 12 with 5 digits, the layout of
// each complex column.
void append_complex(std::string& row, Complex z) {
  row += "  (";
  row += format_e(z.real(), 12, 5);
  row += ',';
  row += format_e(z.imag(), 12, 5);
  row += ')';
}

void append_real(std::string& row, double x) {
  row += "  ";
  row += format_e(x, 12, 5);
}

// Number, p, SPL, v, SIL: the columns both tables share.
std::string table_row(std::int64_t number, Complex p, Complex v, const RunParameters& run) {
  // SPL and SIL come from row_quantities with the run's reference pressure and intensity, so both
  // tables give the same levels for the same p and v.
  const RowQuantities quantities = row_quantities(p, v, run.phi_ref, run.I_ref);
  std::string row = format_i(number, 10);
  append_complex(row, p);
  append_real(row, quantities.SPL);
  append_complex(row, v);
  append_real(row, quantities.SIL);
  return row;
}

// Replaces every element's value in place. write_frequency_results calls it before the boundary
// table and the power sum, both of which read bc_value as velocity.
void convert_to_velocity(BoundaryModel& model, double omega, double rou) {
  for (Complex& q : model.bc_value) q = normal_velocity(q, omega, rou);
}

void write_boundary_table(RunFiles& files, const RunParameters& run, const BoundaryModel& model,
                          std::span<const Complex> solution) {
  write_result(files, textio::free_form_line({" Solution on the Boundary:"}));
  write_result(files, "");
  write_result(files, format_record("1X,'Element #',12X,'Pressure',14X,'SPL (dB)',13X,'Velocity',12X,"
                                    "'SIL (dB_SIL)'"));
  std::string block;
  // Rows follow the solution's length while model.bc_value is indexed alongside, so both need one
  // entry per element.
  for (std::size_t e = 0; e < solution.size(); ++e) {
    block += table_row(static_cast<std::int64_t>(e + 1), solution[e], model.bc_value[e], run);
    block += '\n';
  }
  // The whole block goes to output_result in one stream write rather than through write_result.
  files.output_result << block;
}

void write_field_table(RunFiles& files, const RunParameters& run, const FieldResults& field) {
  write_result(files, "");
  write_result(files, "");
  write_result(files, textio::free_form_line({" Solution at the Field Points:"}));
  write_result(files, "");
  write_result(files, format_record("3X,'Point #',12X,'Pressure',14X,'SPL (dB)',13X,'Velocity',12X,"
                                    "'SIL (dB_SIL)',5X,'Pressure_Scattered',11X,'Velocity_Scattered'"));
  std::string block;
  // Rows run to field.nfield and all four field arrays are indexed by the same point, so each
  // needs at least nfield entries.
  for (std::int64_t i = 0; i < field.nfield; ++i) {
    const auto s = static_cast<std::size_t>(i);
    // The scattered pressure and velocity follow the shared columns, matching the two extra
    // headings.
    std::string row = table_row(i + 1, field.field_p[s], field.field_v[s], run);
    append_complex(row, field.field_p_scat[s]);
    append_complex(row, field.field_v_scat[s]);
    block += row;
    block += '\n';
  }
  files.output_result << block;
}

}  // namespace

FieldMaximum largest_field_pressure(std::span<const Complex> field_p) {
  FieldMaximum maximum;
  for (std::size_t i = 0; i < field_p.size(); ++i) {
    const double p_abs = std::abs(field_p[i]);
    // Strict greater-than keeps the first point of a tie: |p| of 3, 5, 5 gives p_max 5 at point 1.
    // All-zero pressures leave 0 and -1.
    if (p_abs > maximum.p_max) {
      maximum.p_max = p_abs;
      maximum.point = static_cast<std::int64_t>(i);
    }
  }
  return maximum;
}

double radiated_sound_power(const BoundaryModel& model, std::span<const Complex> pressure,
                            std::span<const Complex> velocity) {
  double sum = 0.0;
  // The loop runs over the pressures, so velocity and element_nodes need at least as many entries.
  for (std::size_t e = 0; e < pressure.size(); ++e) {
    const auto& nodes = model.element_nodes[e];
    const double area = triangle_area(model.node_xyz[nodes[0]], model.node_xyz[nodes[1]], model.node_xyz[nodes[2]]);
    // Each element adds its area times Re(p conj v): area 0.5, p = 2 and v = 1 + i add 0.5 * 2 =
    // 1.
    sum += area * (pressure[e] * std::conj(velocity[e])).real();
  }
  // The absolute value is taken of the total, not per element, so contributions of opposite sign
  // cancel before halving.
  return 0.5 * std::abs(sum);
}

double sound_power_level(double watts) {
  if (std::isnan(watts)) return watts;  // never 0 dB, the level of no power
  // The level is relative to 1e-12 W: 1e-3 W gives 10 log10(1e9) = 90 dB. Powers of 1e-12 W or
  // less, zero included, give 0.
  return watts > 1e-12 ? 10.0 * std::log10(watts * 1e12) : 0.0;
}

FrequencyResponse write_frequency_results(RunFiles& files, const RunParameters& run, BoundaryModel& model,
                                          const FrequencyState& state, std::span<const Complex> solution,
                                          const FieldResults& field) {
  FrequencyResponse response;
  // Comes first because the boundary table and the power sum below read bc_value as velocity.
  convert_to_velocity(model, state.omega, run.rou);
  write_boundary_table(files, run, model, solution);
  // Without field points the field table and maximum are skipped, leaving p_max 0, p_max_point -1
  // and SPL_max 0.
  if (model.nfield != 0) {
    write_field_table(files, run, field);
    const FieldMaximum maximum = largest_field_pressure(field.field_p);
    response.p_max = maximum.p_max;
    response.p_max_point = maximum.point;
    // SPL grows with |p|, so the largest SPL is that of the largest pressure.
    response.SPL_max = std::max(response.SPL_max, sound_pressure_level(maximum.p_max, run.phi_ref));
  }

  // The solver's pressures are paired with the velocities now held in bc_value.
  response.sound_power = radiated_sound_power(model, solution, model.bc_value);
  // A NaN power passes through as a NaN level rather than 0 dB.
  response.PWL = sound_power_level(response.sound_power);

  write_all(files, textio::free_form_line());
  // The field maximum lines are written with write_both, while the power lines are written with
  // write_all.
  if (model.nfield != 0) {
    textio::write_both(format_record("A,D12.4", {"  Max sound pressure (amplitude) at field points =", response.p_max}));
    textio::write_both(format_record(
        "A,D12.4,A", {"  Max sound pressure level (SPL) at field points =", response.SPL_max, " (dB)   "}));
  }
  write_all(files, format_record("A,D12.4,A", {"  Sound power (W) radiated by structure          =",
                                               response.sound_power, " (watts)"}));
  write_all(files, format_record("A,D12.4,A", {"  Sound power level (PWL)                        =",
                                               response.PWL, " (dBW)"}));

  write_response_records(files, state, response);
  // Panel records are written only with two or more panels, while the response records are written
  // every time.
  if (model.npanels >= 2) write_panel_records(files, model, state, response, field);
  return response;
}

}  // namespace orvanta
