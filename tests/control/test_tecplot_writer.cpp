// output_tecplot.plt: zones, nodal averages and animation frames.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/control/tecplot_writer.h"

namespace orvanta {
namespace {

// Two triangles sharing the edge of nodes 2 and 3, and node 5 that no element uses;
// a square of four field points in one cell.
BoundaryModel two_triangles_and_a_field_cell() {
  // Node indices are 0-based here: node 0 lies only in element 0, nodes 1 and 2 lie in both, node
  // 3 only in element 1, and node 4 at (5, 5, 5) in none, which exercises the zeros written for a
  // node without elements.
  BoundaryModel model;
  model.nelem = 2;
  model.nnode = 5;
  model.nfield = 4;
  model.ncell = 1;
  model.node_xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 5}};
  model.element_nodes = {{{0, 1, 2}}, {{1, 3, 2}}};
  // One velocity per element, in element order, like element_pressures below.
  model.bc_value = {Complex(0.5, -1.0), Complex(1.5, 3.0)};  // velocities
  model.field_xyz = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
  model.cell_nodes = {{{0, 1, 2, 3}}};
  return model;
}

// 2 + 1i and its turned parts are written and read back exactly, so the frame tests compare them
// with EXPECT_EQ.
const std::vector<Complex> element_pressures = {Complex(2.0, 1.0), Complex(4.0, -3.0)};

FieldResults four_field_points() {
  FieldResults field(4, 1);
  for (int i = 0; i < 4; ++i) {
    // Every point differs, so a row mix-up shows. For point 2: p = 3 - 4i, v = 0.2 + 0.3i,
    // scattered p = -1 + 1i, scattered v = 0.2 - 0.2i.
    field.field_p[i] = Complex(1.0 + i, -2.0 * i);
    field.field_v[i] = Complex(0.1 * i, 0.3);
    field.field_p_scat[i] = Complex(-1.0, 0.5 * i);
    field.field_v_scat[i] = Complex(0.2, -0.1 * i);
  }
  return field;
}

// A nonzero animation flag asks for the 21 frames. nfreq is the number of frequencies, so with
// "One" only ifreq == nfreq is written. phi_ref and I_ref are the references of the SPL and SIL
// columns.
RunParameters tecplot_run(const char* data, double animation, std::int64_t nfreq = 1) {
  RunParameters run;
  run.tecplot_data = data;
  run.animation_flag = animation;
  run.nfreq = nfreq;
  run.phi_ref = 2e-5;
  run.I_ref = 1e-12;
  return run;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the final line end, so a text ending in a newline gives no empty last entry, and
  // an empty text gives no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The 17 values of a value record (17E16.8); those a short record lacks are not numbers,
// which no check accepts.
std::vector<double> values_of(const std::string& record) {
  EXPECT_EQ(record.size(), 17u * 16u) << record;
  std::vector<double> values;
  // Each 16-character slice is one E16.8 field; a longer record still yields only 17 values after
  // the resize.
  for (std::size_t c = 0; c + 16 <= record.size(); c += 16) values.push_back(std::stod(record.substr(c, 16)));
  // Missing fields become NaN, and EXPECT_EQ or EXPECT_NEAR against NaN always fails, so a short
  // record cannot pass by chance.
  values.resize(17, std::numeric_limits<double>::quiet_NaN());
  return values;
}

// The lines of the data set of two_triangles_and_a_field_cell with its frames: title and
// variables, the boundary zone (header, five nodes, two elements), the field zone (header,
// four points, one cell), then 21 frames of a header, nine rows and three elements.
constexpr std::size_t field_zone = 3 + 5 + 2;
// Title, variables and the boundary zone take 10 lines, and the field zone 6 more, so frames start
// at index 16. Each frame is 13 lines, and the whole set is 16 + 21 × 13 = 289 lines.
constexpr std::size_t first_frame = field_zone + 1 + 4 + 1;
constexpr std::size_t frame_lines = 1 + (5 + 4) + (2 + 1);
constexpr std::size_t data_set_lines = first_frame + 21 * frame_lines;

// A value as written in E16.8: eight digits of a mantissa in [0.1, 1).
void expect_written(double written, double expected) {
  // This covers the rounding to eight digits at any magnitude: 20.0 is written as 0.20000000E+02
  // with a step of 1e-6, whose half, 5e-7, lies within the allowed 1e-6.
  EXPECT_NEAR(written, expected, 5e-8 * std::max(1.0, std::abs(expected)));
}

// rfind from position 0 can only match at the start, so this is a prefix test.
bool is_zone(const std::string& line) { return line.rfind(" ZONE DATAPACKING=POINT", 0) == 0; }

std::string write_data_set(const BoundaryModel& model, const RunParameters& run, const FieldResults& field,
                           std::int64_t ifreq) {
  std::ostringstream plt;
  write_tecplot_zones(plt, model, run, element_pressures, field, ifreq);
  return plt.str();
}

TEST(TecplotWriter, DataSetHoldsBoundaryFieldAndFrameZones) {
  const auto model = two_triangles_and_a_field_cell();
  const auto lines = lines_of(write_data_set(model, tecplot_run("All", 1.0), four_field_points(), 1));

  // The exact count pins the layout; an extra or missing record shifts every later index.
  ASSERT_EQ(lines.size(), data_set_lines);
  EXPECT_EQ(lines[0], " TITLE=\"Orvanta Model and Results\"");
  EXPECT_EQ(lines[1],
            " VARIABLES = \"X\",\"Y\",\"Z\",\"Re{Pressure}\",\"Im{Pressure}\",\"|Pressure|\",\"SPL (dB)\","
            "\"Re{Velocity}\",\"Im{Velocity}\",\"|Velocity|\",\"SIL (dB_SIL)\",\"Re{Pressure_Scat}\","
            "\"Im{Pressure_Scat}\",\"|Pressure_Scat|\",\"Re{Velocity_Scat}\",\"Im{Velocity_Scat}\","
            "\"|Velocity_Scat|\"");
  EXPECT_EQ(lines[2],
            " ZONE DATAPACKING=POINT, T=\"Freq.    1 (Boundary Data)\", ZONETYPE=FETRIANGLE, N=       5, E=       2");
  // Connectivity is 1-based, in fields of width 12; cell nodes below use width 10.
  EXPECT_EQ(lines[3 + 5], "           1           2           3");
  EXPECT_EQ(lines[3 + 5 + 1], "           2           4           3");
  EXPECT_EQ(lines[field_zone],
            " ZONE DATAPACKING=POINT, T=\"Freq.    1 (Field Surface Data)\", ZONETYPE=FEQUADRILATERAL, N=       4, "
            "E=       1");
  EXPECT_EQ(lines[field_zone + 1 + 4], "         1         2         3         4");

  int zones = 0;
  for (const auto& line : lines) zones += is_zone(line) ? 1 : 0;
  EXPECT_EQ(zones, 2 + 21);
  for (int k = 1; k <= 21; ++k) {
    const std::size_t at = first_frame + (k - 1) * frame_lines;
    SCOPED_TRACE(k);
    // Numbers below 10 are padded to two places. Each frame holds 5 nodes plus 4 field points and
    // 2 triangles plus 1 cell, all written as quadrilaterals.
    EXPECT_EQ(lines[at], " ZONE DATAPACKING=POINT, T=\"-Animation Frame " + std::string(k < 10 ? " " : "") +
                             std::to_string(k) + "\", ZONETYPE=FEQUADRILATERAL, N=       9, E=       3");
    // Triangles repeat their third node; cell points follow the five nodes.
    EXPECT_EQ(lines[at + 10], "           1           2           3           3");
    EXPECT_EQ(lines[at + 11], "           2           4           3           3");
    // Field point i of the cell is numbered 5 + i + 1 within a frame.
    EXPECT_EQ(lines[at + 12], "           6           7           8           9");
  }
}

TEST(TecplotWriter, NodesShowTheMeanOfTheirElementsAndUnusedNodesZero) {
  const auto model = two_triangles_and_a_field_cell();
  const auto run = tecplot_run("All", 0.0);
  const auto lines = lines_of(write_data_set(model, run, four_field_points(), 1));
  // With animation 0 the set ends after the field zone, at 16 lines.
  ASSERT_EQ(lines.size(), first_frame);  // no frames

  const Complex p1 = element_pressures[0], p2 = element_pressures[1];
  const Complex v1 = model.bc_value[0], v2 = model.bc_value[1];
  struct Expected {
    int node;
    Complex p, v;
  };
  // Node 2 is left out, as it belongs to the same elements as node 1. Node 4 expects zero pressure
  // and velocity, and through the guards below zero levels.
  const Expected nodes[] = {{0, p1, v1}, {1, (p1 + p2) / 2.0, (v1 + v2) / 2.0}, {3, p2, v2}, {4, {}, {}}};
  for (const auto& n : nodes) {
    SCOPED_TRACE(n.node);
    const auto row = values_of(lines[3 + n.node]);
    // Coordinates are small integers, written exactly, so they compare equal.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(row[a], model.node_xyz[n.node][a]);
    expect_written(row[3], n.p.real());
    expect_written(row[4], n.p.imag());
    expect_written(row[5], std::abs(n.p));
    // For node 0, |2 + 1i| = 2.236 and 20 log10(2.236 / 2e-5) is about 100.97 dB; a zero modulus
    // gives 0 instead of minus infinity.
    const double spl = std::abs(n.p) > 0 ? 20.0 * std::log10(std::abs(n.p) / run.phi_ref) : 0.0;
    expect_written(row[6], spl);
    expect_written(row[7], n.v.real());
    expect_written(row[8], n.v.imag());
    expect_written(row[9], std::abs(n.v));
    // For node 0, (2 + 1i)(0.5 + 1i) = 2.5i has real part 0, so the intensity is below I_ref and
    // SIL is 0.
    const double intensity = 0.5 * std::abs((n.p * std::conj(n.v)).real());
    const double sil = intensity >= run.I_ref ? 10.0 * std::log10(intensity / run.I_ref) : 0.0;
    expect_written(row[10], sil);
    // Boundary nodes carry no scattered values, so columns 11 to 16 are zero.
    for (int c = 11; c < 17; ++c) EXPECT_EQ(row[c], 0.0);
  }

  // Field points keep their own values, scattered parts included.
  const auto field = four_field_points();
  // Field point 2 sits at index 10 + 1 + 2 and keeps its own numbers: pressure 3 - 4i, scattered
  // modulus √2, scattered velocity imaginary part -0.2.
  const auto row = values_of(lines[field_zone + 1 + 2]);
  expect_written(row[3], field.field_p[2].real());
  expect_written(row[13], std::abs(field.field_p_scat[2]));
  expect_written(row[15], field.field_v_scat[2].imag());
}

TEST(TecplotWriter, FramesTurnThePhaseWithZeroModulusAtStartHalfAndEnd) {
  const auto model = two_triangles_and_a_field_cell();
  const auto field = four_field_points();
  const auto lines = lines_of(write_data_set(model, tecplot_run("all", 1.0), field, 1));
  ASSERT_EQ(lines.size(), data_set_lines);
  // Rows 0 to 4 are the nodes and 5 to 8 the field points of frame k, after the frame header.
  auto frame_row = [&](int k, int row) { return values_of(lines[first_frame + (k - 1) * frame_lines + 1 + row]); };

  const Complex p = element_pressures[0];  // node 1 belongs to element 1 only
  const auto still = values_of(lines[3]);
  // Frame k turns by (k - 1) × 18 degrees. Frames 1, 11 and 21 are at 0, 180 and 360 degrees,
  // where the modulus columns, which follow the sine, are zero.
  for (int k : {1, 11, 21}) {
    SCOPED_TRACE(k);
    for (int row = 0; row < 9; ++row) {
      const auto values = frame_row(k, row);
      for (int modulus : {5, 9, 13, 16}) EXPECT_EQ(values[modulus], 0.0);
    }
  }
  // At 180 degrees (frame 11) both parts change sign.
  const double sign_of_frame[] = {1.0, -1.0};
  for (int half = 0; half < 2; ++half) {
    const auto values = frame_row(half == 0 ? 1 : 11, 0);
    EXPECT_EQ(values[3], sign_of_frame[half] * p.real());
    EXPECT_EQ(values[4], sign_of_frame[half] * p.imag());
  }
  // At 90 degrees: Re column = Im z, Im column = -Re z, modulus column = |z|.
  const auto quarter = frame_row(6, 0);
  // Each column pair is z(cos - i sin): at 90 degrees, 2 + 1i gives Re 1 and Im -2.
  EXPECT_EQ(quarter[3], p.imag());
  EXPECT_EQ(quarter[4], -p.real());
  EXPECT_EQ(quarter[5], still[5]);
  EXPECT_EQ(quarter[6], still[6]);    // levels are not turned
  EXPECT_EQ(quarter[10], still[10]);
  // Row 5 + 1 is field point 1, whose scattered pressure -1 + 0.5i turns to 0.5 and 1.
  const auto field_quarter = frame_row(6, 5 + 1);
  expect_written(field_quarter[11], field.field_p_scat[1].imag());
  expect_written(field_quarter[12], -field.field_p_scat[1].real());
  expect_written(field_quarter[13], std::abs(field.field_p_scat[1]));
  // At 270 degrees the modulus column is negative.
  expect_written(frame_row(16, 0)[5], -std::abs(p));
  // Zero columns are written as 0, without the sign a negative cosine or sine would give:
  // the scattered columns of every node, and every value column of the unused node 5.
  std::string zero_columns;
  // Fourteen zero fields: value columns 3 to 16 of a row.
  for (int c = 0; c < 14; ++c) zero_columns += "  0.00000000E+00";
  for (int k = 1; k <= 21; ++k) {
    SCOPED_TRACE(k);
    for (int row = 0; row < 5; ++row) {
      const std::string& record = lines[first_frame + (k - 1) * frame_lines + 1 + row];
      // Columns 11 to 16, six fields, of each of the five node rows.
      EXPECT_EQ(record.substr(11 * 16), zero_columns.substr(0, 6 * 16)) << row;
    }
    const std::string& unused = lines[first_frame + (k - 1) * frame_lines + 1 + 4];
    EXPECT_EQ(unused.substr(3 * 16), zero_columns) << unused;
  }
  // Frame 21 repeats frame 1 exactly.
  for (std::size_t i = 1; i < frame_lines; ++i) {
    // Starting at 1 skips the header, whose frame number differs; 360 degrees must give the
    // records of 0 degrees.
    EXPECT_EQ(lines[first_frame + 20 * frame_lines + i], lines[first_frame + i]);
  }
}

TEST(TecplotWriter, FramePhasesAreExactAtQuarterTurns) {
  // Frames 1, 6, 11, 16 and 21 are at 0, 90, 180, 270 and 360 degrees. These must come out exact,
  // where std::cos of a computed π/2 leaves a residue near 6e-17.
  const std::pair<int, std::pair<double, double>> exact[] = {
      {1, {1.0, 0.0}}, {6, {0.0, 1.0}}, {11, {-1.0, 0.0}}, {16, {0.0, -1.0}}, {21, {1.0, 0.0}}};
  for (const auto& [frame, cos_sin] : exact) EXPECT_EQ(animation_frame_cos_sin(frame), cos_sin) << frame;
  const auto [c, s] = animation_frame_cos_sin(2);
  // Frame 2 is at 18 degrees and agrees with the library functions to within 1e-15.
  EXPECT_NEAR(c, std::cos(18.0 * std::acos(-1.0) / 180.0), 1e-15);
  EXPECT_NEAR(s, std::sin(18.0 * std::acos(-1.0) / 180.0), 1e-15);
}

TEST(TecplotWriter, OnlyTheLastFrequencyUnlessAllAreAsked) {
  const auto model = two_triangles_and_a_field_cell();
  const auto field = four_field_points();
  struct Case {
    const char* data;
    std::int64_t ifreq;
    bool written;
  };
  // With nfreq 3, "One" writes only frequency 3, and "All" and "all" write any frequency. "ALL" at
  // frequency 2 and "al" at frequency 1 write nothing.
  const Case cases[] = {{"One", 1, false}, {"One", 3, true}, {"ALL", 2, false},
                        {"All", 2, true},  {"all", 1, true}, {"al", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " " + std::to_string(c.ifreq));
    const std::string text = write_data_set(model, tecplot_run(c.data, 0.0, 3), field, c.ifreq);
    EXPECT_EQ(!text.empty(), c.written);
    if (c.written) {
      EXPECT_NE(text.find("T=\"Freq.    " + std::to_string(c.ifreq)), std::string::npos);
    }
  }
}

TEST(TecplotWriter, FieldPointsWithoutCellsStayOutOfTheFile) {
  auto model = two_triangles_and_a_field_cell();
  // The four field points stay but have no cells.
  model.ncell = 0;
  model.cell_nodes.clear();
  const auto lines = lines_of(write_data_set(model, tecplot_run("All", 1.0), four_field_points(), 1));
  int zones = 0;
  for (const auto& line : lines) zones += is_zone(line) ? 1 : 0;
  EXPECT_EQ(zones, 1 + 21);
  // 2 heading lines plus 22 zones, each of 1 header, 5 nodes and 2 elements: 178 lines.
  ASSERT_EQ(lines.size(), 2 + (1 + 5 + 2) + 21 * (1 + 5 + 2));
  // Index 10 is the first frame header; its counts show the field points are left out of the
  // frames too.
  EXPECT_NE(lines[2 + 8].find("N=       5, E=       2"), std::string::npos);
}

TEST(TecplotWriter, NodalAveragesDoNotDependOnTheThreadCount) {
  auto model = test::make_boundary_model(test::make_icosphere(1.0, 3));
  // A fixed seed makes the random pressures and velocities, and so any failure, repeat.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<Complex> p(model.nelem), v(model.nelem);
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    p[e] = Complex(value(random), value(random));
    v[e] = Complex(value(random), value(random));
  }
  // The thread count is restored so later tests run with the setting they started with.
  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(1);
  const auto serial = average_element_values_at_nodes(model, p, v);
  omp_set_num_threads(4);
  const auto parallel = average_element_values_at_nodes(model, p, v);
  omp_set_num_threads(threads_before);

  // Exact equality: the sums must agree bit for bit however the elements are split over threads.
  EXPECT_EQ(serial.node_p, parallel.node_p);
  EXPECT_EQ(serial.node_v, parallel.node_v);
  EXPECT_EQ(serial.node_count, parallel.node_count);
  // Every corner counted once: 3 per element, 5 or 6 per node of the sphere.
  std::int64_t corners = 0;
  for (auto count : serial.node_count) corners += count;
  EXPECT_EQ(corners, 3 * model.nelem);
  // A plain serial sum in element order gives the same numbers.
  std::vector<Complex> sums(model.nnode);
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    for (auto node : model.element_nodes[e]) sums[node] += p[e];
  }
  for (std::int64_t n = 0; n < model.nnode; ++n) {
    // Equality with a serial sum in element order, divided by the count, shows each node adds its
    // elements in that order whatever the thread count.
    EXPECT_EQ(serial.node_p[n], sums[n] / static_cast<double>(serial.node_count[n]));
  }
}

}  // namespace
}  // namespace orvanta
