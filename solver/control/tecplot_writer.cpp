/*
 * Writes one frequency's Tecplot data set. The element pressures and normal velocities are first
 * averaged onto the mesh nodes. Then come the title and variables records, a FETRIANGLE zone of
 * the boundary, a FEQUADRILATERAL zone of the field points when the model has field cells, and,
 * when the animation flag is 1, 21 frames that each join both meshes in one zone. Every value
 * record is built by write_value_record in a reused string. Static zones pass a default Phase, so
 * complex values appear unchanged, while frames pass the rotation from animation_frame_cos_sin.
 * Indices are kept 0-based and written 1-based.
 */
#include "solver/control/tecplot_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "solver/control/sound_levels.h"
#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

// With 18-degree steps, frame 1 sits at 0 degrees and frame 21 at 360, so the last frame repeats
// the first and the animation closes on one full period.
constexpr int frame_count = 21;
constexpr int frame_step_degrees = 18;

// There are seventeen columns, and write_value_record must append values in exactly this order: 3
// coordinates, pressure, SPL, velocity, SIL, scattered pressure and scattered velocity, each
// complex value taking three columns.
constexpr std::string_view variables_record =
    " VARIABLES = \"X\",\"Y\",\"Z\",\"Re{Pressure}\",\"Im{Pressure}\",\"|Pressure|\",\"SPL (dB)\","
    "\"Re{Velocity}\",\"Im{Velocity}\",\"|Velocity|\",\"SIL (dB_SIL)\",\"Re{Pressure_Scat}\","
    "\"Im{Pressure_Scat}\",\"|Pressure_Scat|\",\"Re{Velocity_Scat}\",\"Im{Velocity_Scat}\","
    "\"|Velocity_Scat|\"";

// How a complex value is shown: as it is, or turned by a frame's phase, with the modulus
// column then following the sine so that the surface swings through one period.
struct Phase {
  bool animated = false;
  double cos_phi = 1.0;
  double sin_phi = 0.0;
};

void append_real(std::string& line, double value) { line += textio::format_e(value, 16, 8); }

void append_complex(std::string& line, Complex z, const Phase& phase) {
  if (!phase.animated) {
    append_real(line, z.real());
    append_real(line, z.imag());
    append_real(line, std::abs(z));
    return;
  }
  // Adding 0.0 turns the -0.0 that a negative cosine or sine makes of a zero value into
  // 0.0, so zero columns read 0 in every frame.
  append_real(line, z.real() * phase.cos_phi + z.imag() * phase.sin_phi + 0.0);
  // Together with the line above, this shows z times exp(-i phi). For z = i at 90 degrees, the two
  // columns read 1 and 0.
  append_real(line, z.imag() * phase.cos_phi - z.real() * phase.sin_phi + 0.0);
  // The modulus column becomes sin(phi) |z|, which is 0 in frame 1 and swings between -|z| and |z|
  // over the period.
  append_real(line, phase.sin_phi * std::abs(z) + 0.0);
}

struct PointValues {
  const Point3& xyz;
  Complex p;
  Complex v;
  Complex p_scat;
  Complex v_scat;
};

void write_value_record(std::ostream& plt, std::string& line, const PointValues& point, const RunParameters& run,
                        const Phase& phase) {
  line.clear();
  for (double x : point.xyz) append_real(line, x);
  // SPL and SIL come from the unrotated p and v, so the level columns stay the same in every
  // animation frame.
  const RowQuantities quantities = row_quantities(point.p, point.v, run.phi_ref, run.I_ref);
  append_complex(line, point.p, phase);
  append_real(line, quantities.SPL);
  append_complex(line, point.v, phase);
  append_real(line, quantities.SIL);
  append_complex(line, point.p_scat, phase);
  append_complex(line, point.v_scat, phase);
  plt << line << '\n';
}

void write_node_records(std::ostream& plt, const BoundaryModel& model, const NodalAverages& nodes,
                        const RunParameters& run, const Phase& phase) {
  std::string line;
  for (std::int64_t n = 0; n < model.nnode; ++n) {
    write_value_record(plt, line, {model.node_xyz[n], nodes.node_p[n], nodes.node_v[n], {}, {}}, run, phase);
  }
}

void write_field_point_records(std::ostream& plt, const BoundaryModel& model, const FieldResults& field,
                               const RunParameters& run, const Phase& phase) {
  std::string line;
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    write_value_record(plt, line,
                       {model.field_xyz[i], field.field_p[i], field.field_v[i], field.field_p_scat[i],
                        field.field_v_scat[i]},
                       run, phase);
  }
}

std::string zone_record(std::string_view title, std::string_view zone_type, std::int64_t n, std::int64_t e) {
  std::string record = " ZONE DATAPACKING=POINT, T=\"";
  record += title;
  record += "\", ZONETYPE=";
  record += zone_type;
  record += ", N=" + textio::format_i(n, 8) + ", E=" + textio::format_i(e, 8);
  return record;
}

void write_boundary_zone(std::ostream& plt, const BoundaryModel& model, const NodalAverages& nodes,
                         const RunParameters& run, std::int64_t ifreq) {
  const std::string title = "Freq." + textio::format_i(ifreq, 5) + " (Boundary Data)";
  plt << zone_record(title, "FETRIANGLE", model.nnode, model.nelem) << '\n';
  write_node_records(plt, model, nodes, run, Phase{});
  // Each triangle's 0-based node indices are written 1-based, one connectivity line per element
  // after all node records.
  for (const auto& corners : model.element_nodes) {
    plt << textio::format_i(corners[0] + 1, 12) << textio::format_i(corners[1] + 1, 12)
        << textio::format_i(corners[2] + 1, 12) << '\n';
  }
}

void write_field_zone(std::ostream& plt, const BoundaryModel& model, const FieldResults& field,
                      const RunParameters& run, std::int64_t ifreq) {
  const std::string title = "Freq." + textio::format_i(ifreq, 5) + " (Field Surface Data)";
  plt << zone_record(title, "FEQUADRILATERAL", model.nfield, model.ncell) << '\n';
  write_field_point_records(plt, model, field, run, Phase{});
  for (const auto& points : model.cell_nodes) {
    for (std::int64_t point : points) plt << textio::format_i(point + 1, 10);
    plt << '\n';
  }
}

// One frame shows the boundary and the field mesh as one quadrilateral zone: triangles
// repeat their third node, and the field points follow the nodes.
void write_animation_frame(std::ostream& plt, const BoundaryModel& model, const NodalAverages& nodes,
                           const FieldResults& field, const RunParameters& run, int frame) {
  // The field part is included only when there are field cells. The merged counts add both meshes,
  // e.g. nnode 100, nfield 50, nelem 196 and ncell 40 give N = 150 and E = 236.
  const bool with_field = model.ncell != 0;
  const std::int64_t n = with_field ? model.nnode + model.nfield : model.nnode;
  const std::int64_t e = with_field ? model.nelem + model.ncell : model.nelem;
  const std::string title = "-Animation Frame " + textio::format_i(frame, 2);
  plt << zone_record(title, "FEQUADRILATERAL", n, e) << '\n';

  const auto [cos_phi, sin_phi] = animation_frame_cos_sin(frame);
  const Phase phase{true, cos_phi, sin_phi};
  write_node_records(plt, model, nodes, run, phase);
  if (with_field) write_field_point_records(plt, model, field, run, phase);

  // A FEQUADRILATERAL zone needs four nodes per element, so each triangle repeats its third node
  // and becomes a degenerate quadrilateral.
  for (const auto& corners : model.element_nodes) {
    plt << textio::format_i(corners[0] + 1, 12) << textio::format_i(corners[1] + 1, 12)
        << textio::format_i(corners[2] + 1, 12) << textio::format_i(corners[2] + 1, 12) << '\n';
  }
  if (with_field) {
    for (const auto& points : model.cell_nodes) {
      // Field points follow the nnode boundary nodes in this zone, so field point 0 is written as
      // nnode + 1.
      for (std::int64_t point : points) plt << textio::format_i(point + 1 + model.nnode, 12);
      plt << '\n';
    }
  }
}

}  // namespace

NodalAverages average_element_values_at_nodes(const BoundaryModel& model, std::span<const Complex> element_p,
                                              std::span<const Complex> element_v) {
  const auto nnode = static_cast<std::size_t>(std::max<std::int64_t>(model.nnode, 0));
  NodalAverages nodes;
  nodes.node_p.assign(nnode, Complex{});
  nodes.node_v.assign(nnode, Complex{});
  nodes.node_count.assign(nnode, 0);

  // Corners grouped by node, each group in element order: a node's sum then has one
  // owner and one order of additions, so threads never share an entry.
  for (const auto& corners : model.element_nodes) {
    for (std::int64_t node : corners) ++nodes.node_count[node];
  }
  // Prefix sums of the counts give each node a slice of corner_element. Counts 2, 0, 3 give
  // first_corner 0, 2, 2, 5, so node 2 owns slots 2 to 4.
  std::vector<std::int64_t> first_corner(nnode + 1, 0);
  for (std::size_t n = 0; n < nnode; ++n) first_corner[n + 1] = first_corner[n] + nodes.node_count[n];
  std::vector<std::int64_t> corner_element(static_cast<std::size_t>(first_corner[nnode]));
  // Each node's cursor starts at its first slot and advances as elements are visited in increasing
  // order, so a node's slice lists its elements in element order. A node used twice by one element
  // gets that element twice.
  std::vector<std::int64_t> next_corner(first_corner.begin(), first_corner.end() - 1);
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    for (std::int64_t node : model.element_nodes[e]) corner_element[next_corner[node]++] = e;
  }

  const auto node_total = static_cast<std::int64_t>(nnode);
#pragma omp parallel for schedule(static)
  for (std::int64_t n = 0; n < node_total; ++n) {
    Complex p_sum{};
    Complex v_sum{};
    for (std::int64_t c = first_corner[n]; c < first_corner[n + 1]; ++c) {
      p_sum += element_p[corner_element[c]];
      v_sum += element_v[corner_element[c]];
    }
    // A node that no element uses keeps zero sums and is not divided, so it gets 0 rather than
    // NaN.
    if (nodes.node_count[n] > 0) {
      const auto count = static_cast<double>(nodes.node_count[n]);
      p_sum /= count;
      v_sum /= count;
    }
    nodes.node_p[n] = p_sum;
    nodes.node_v[n] = v_sum;
  }
  return nodes;
}

// Frames 1, 6, 11 and 16 land on 0, 90, 180 and 270 degrees and get exact values; the cosine of 90
// degrees taken in radians would give a tiny nonzero instead of 0.
std::pair<double, double> animation_frame_cos_sin(int frame) {
  const int degrees = ((frame - 1) * frame_step_degrees) % 360;
  switch (degrees) {
    case 0:
      return {1.0, 0.0};
    case 90:
      return {0.0, 1.0};
    case 180:
      return {-1.0, 0.0};
    case 270:
      return {0.0, -1.0};
    default: {
      const double radians = degrees * (std::numbers::pi / 180.0);
      return {std::cos(radians), std::sin(radians)};
    }
  }
}

bool tecplot_data_set_due(const RunParameters& run, std::int64_t ifreq) {
  // Only the first three characters count, so any word beginning with All or all selects every
  // frequency.
  const std::string_view word = std::string_view(run.tecplot_data).substr(0, 3);
  return word == "All" || word == "all" || ifreq == run.nfreq;
}

void write_tecplot_zones(std::ostream& plt, const BoundaryModel& model, const RunParameters& run,
                         std::span<const Complex> solution, const FieldResults& field, std::int64_t ifreq) {
  if (!tecplot_data_set_due(run, ifreq)) return;

  const NodalAverages nodes = average_element_values_at_nodes(model, solution, model.bc_value);
  plt << textio::free_form_line({"TITLE=\"Orvanta Model and Results\""}) << '\n';
  plt << variables_record << '\n';
  write_boundary_zone(plt, model, nodes, run, ifreq);
  if (model.ncell != 0) write_field_zone(plt, model, field, run, ifreq);
  if (run.animation_flag == 1.0) {
    for (int frame = 1; frame <= frame_count; ++frame) write_animation_frame(plt, model, nodes, field, run, frame);
  }
  // The file is flushed before the messages, so it holds the whole data set when the user is told
  // to open it.
  plt.flush();

  textio::write_both(textio::free_form_line());
  textio::message(" Open output_tecplot.plt file with Tecplot(R) to view the model and results");
}

}  // namespace orvanta
