// The field FMM's estimate of its work against its measured time: one model and its field
// points, evaluated directly and by the FMM (forced, as fmm_evaluate_field_points runs it),
// each REPEAT times in turn, with the parts of the estimate the run weighs.
//   bench_field_fmm_estimate CASE_FILE FREQUENCY ORDER TOLERANCE LEAF MAX_LEVEL RULE REPEAT [SPACE] [centre]
// CASE_FILE (written by bench/field_fmm_estimate_bench.py) holds the mesh and the points:
//   NNODES NELEM, the nodes (x y z), the elements (three 0-based node indices),
//   NFIELD NCELL, the points (x y z), the cells (four 0-based point indices).
// The boundary values are those of a monopole near the middle of the nodes' box (inside the
// closed bodies of the benchmark): p = G and q = dG/dn on each element, so the field
// outside is G itself. FREQUENCY in Hz (c = 343 m/s); ORDER field_expansion_order;
// TOLERANCE that of input.fmm; RULE the field rule (1, 3, 8, ...); SPACE "full" (default)
// or "half:AXIS:RHCOEF" (AXIS 1..3, the plane through the origin); "centre" puts the
// monopole at the middle of the box, so that a body symmetric about it pulsates. The
// thread count is OpenMP's.
//
// Prints key = value lines: the medians of the direct and FMM wall times, of their process
// CPU times and of the FMM's stages, every wall time measured, the parts of the estimate (FieldFmmWork), the run's
// decision, and the largest differences of pressure and velocity over the largest direct
// values.
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/bem/field_points.h"
#include "solver/bem/quadrature.h"
#include "solver/common/cpu_time.h"
#include "solver/fmm/field_evaluation.h"
#include "support/relative_difference.h"

namespace {

using namespace orvanta;
using test::max_relative_difference;

constexpr double sound_speed = 343.0;
constexpr double density = 1.21;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

bool read_case(const std::string& file, BoundaryModel& model) {
  std::ifstream in(file);
  std::int64_t nnode = 0, nelem = 0;
  if (!(in >> nnode >> nelem)) return false;
  test::TriangleMesh mesh;
  mesh.nodes.resize(nnode);
  mesh.triangles.resize(nelem);
  for (auto& x : mesh.nodes) in >> x[0] >> x[1] >> x[2];
  for (auto& t : mesh.triangles) in >> t[0] >> t[1] >> t[2];
  model = test::make_boundary_model(mesh);
  std::int64_t nfield = 0, ncell = 0;
  if (!(in >> nfield >> ncell)) return false;
  model.nfield = nfield;
  model.ncell = ncell;
  model.field_xyz.resize(nfield);
  model.cell_nodes.resize(ncell);
  for (auto& x : model.field_xyz) in >> x[0] >> x[1] >> x[2];
  for (auto& c : model.cell_nodes) in >> c[0] >> c[1] >> c[2] >> c[3];
  test::set_field_point_cube(model);
  return static_cast<bool>(in);
}

// A little off the middle of the nodes' box, so that the field has no symmetry, or at its
// middle.
Point3 source_position(const BoundaryModel& model, bool centred) {
  Point3 low = model.node_xyz.front(), high = low;
  for (const Point3& x : model.node_xyz) {
    for (int d = 0; d < 3; ++d) {
      low[d] = std::min(low[d], x[d]);
      high[d] = std::max(high[d], x[d]);
    }
  }
  constexpr Point3 offset{0.2, -0.1, 0.15};  // of the half extents
  Point3 at;
  for (int d = 0; d < 3; ++d) {
    at[d] = 0.5 * (low[d] + high[d]) + (centred ? 0.0 : offset[d] * 0.5 * (high[d] - low[d]));
  }
  return at;
}

// G(x, y) = exp(ikr) / (4 pi r) and its gradient in x.
struct Monopole {
  Point3 at;
  double k;
  Complex value(const Point3& x) const {
    const double r = std::hypot(x[0] - at[0], x[1] - at[1], x[2] - at[2]);
    return std::exp(Complex(0.0, k * r)) / (4.0 * std::numbers::pi * r);
  }
  Complex normal_derivative(const Point3& x, const Point3& n) const {
    const Point3 d{x[0] - at[0], x[1] - at[1], x[2] - at[2]};
    const double r = std::hypot(d[0], d[1], d[2]);
    const Complex dg_dr = value(x) * (Complex(0.0, k) - 1.0 / r);
    return dg_dr * (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / r;
  }
};

// FNV-1a over the bytes of the values: runs whose results agree byte for byte print the
// same figure.
std::uint64_t bytes_hash(const std::vector<Complex>& values, std::uint64_t hash = 14695981039346656037ull) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
  for (std::size_t i = 0; i < values.size() * sizeof(Complex); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: %s CASE_FILE FREQUENCY ORDER TOLERANCE LEAF MAX_LEVEL RULE REPEAT [SPACE]\n", argv[0]);
    return 2;
  }
  BoundaryModel model;
  if (!read_case(argv[1], model)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const double frequency = std::atof(argv[2]);
  FmmParameters fmm;
  fmm.field_expansion_order = std::atoi(argv[3]);
  fmm.tolerance = std::atof(argv[4]);
  fmm.max_leaf_elements = std::atoi(argv[5]);
  fmm.max_level = std::atoi(argv[6]);
  fmm.ncellmx = fmm.nleafmx = 100'000'000;
  fmm.field_fmm_flag = 1;
  set_triangle_rule(std::atoi(argv[7]));
  const int repeat = std::max(1, std::atoi(argv[8]));

  RunParameters run;
  run.cspeed = sound_speed;
  run.rou = density;
  run.problem_space = full_space;
  bool centred = false;
  for (int a = 9; a < argc; ++a) {
    const std::string option = argv[a];
    if (option == "centre") centred = true;
    if (option.rfind("half:", 0) == 0) {
      run.problem_space = half_space;
      run.SymPlane = std::atoi(option.substr(5, 1).c_str());
      run.RHCoef = std::atof(option.substr(7).c_str());
    }
  }
  FrequencyState state;
  state.freq = frequency;
  state.omega = 2.0 * std::numbers::pi * frequency;
  state.k = state.omega / sound_speed;

  const Monopole source{source_position(model, centred), state.k.real()};
  std::vector<Complex> p(model.nelem), q(model.nelem);
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    p[e] = source.value(model.centroid[e]);
    q[e] = source.normal_derivative(model.centroid[e], model.normal[e]);
  }
  const BoundarySolution boundary{p, q};

  std::vector<double> direct_seconds, fmm_seconds, direct_cpu, fmm_cpu, tree, operators, upward, downward;
  FieldResults direct, by_fmm;
  FieldFmmReport report;
  for (int r = 0; r < repeat; ++r) {
    auto start = std::chrono::steady_clock::now();
    double cpu = process_cpu_seconds();
    evaluate_field_points_direct(model, run, IncidentSources{}, state, boundary, {}, direct);
    direct_seconds.push_back(seconds_since(start));
    direct_cpu.push_back(process_cpu_seconds() - cpu);
    start = std::chrono::steady_clock::now();
    cpu = process_cpu_seconds();
    fmm_evaluate_field_points(model, run, fmm, IncidentSources{}, state, boundary, {}, by_fmm, &report);
    fmm_seconds.push_back(seconds_since(start));
    fmm_cpu.push_back(process_cpu_seconds() - cpu);
    tree.push_back(report.tree);
    operators.push_back(report.operators);
    upward.push_back(report.upward);
    downward.push_back(report.downward);
  }

  double field_error = 0.0, field_size = 0.0;
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    field_error = std::max(field_error, std::abs(direct.field_p[i] - source.value(model.field_xyz[i])));
    field_size = std::max(field_size, std::abs(direct.field_p[i]));
  }
  const FieldFmmWork& w = report.work;
  std::printf("elements = %lld\npoints = %lld\ncells = %lld\nthreads = %d\n", static_cast<long long>(model.nelem),
              static_cast<long long>(model.nfield), static_cast<long long>(model.ncell), omp_get_max_threads());
  std::printf("direct_s = %.6f\nfmm_s = %.6f\n", median(direct_seconds), median(fmm_seconds));
  std::printf("direct_cpu_s = %.6f\nfmm_cpu_s = %.6f\n", median(direct_cpu), median(fmm_cpu));
  std::printf("tree_s = %.6f\noperators_s = %.6f\nupward_s = %.6f\ndownward_s = %.6f\n", median(tree),
              median(operators), median(upward), median(downward));
  std::printf("direct_all =");
  for (const double t : direct_seconds) std::printf(" %.6f", t);
  std::printf("\nfmm_all =");
  for (const double t : fmm_seconds) std::printf(" %.6f", t);
  std::printf("\n");
  std::printf("work_items = %.6e\nwork_moments = %.6e\nwork_translations = %.6e\n", w.items, w.moments,
              w.translations);
  std::printf("work_expansion_values = %.6e\nwork_radial_steps = %.6e\n", w.expansion_values, w.radial_steps);
  std::printf("work_direct_sums = %.6e\nwork_direct = %.6e\nwork_fmm = %.6e\n", w.direct_sums, w.direct, w.fmm());
  std::printf("derivative = %d\nhands_on = %d\n", w.derivative ? 1 : 0, report.hands_on ? 1 : 0);
  std::printf("tree_cells = %lld\nlevels = %lld\ntranslations = %lld\npoint_evaluations = %lld\n",
              static_cast<long long>(report.cells), static_cast<long long>(report.levels),
              static_cast<long long>(report.translations), static_cast<long long>(report.point_evaluations));
  std::printf("level_orders =");
  for (const std::int64_t o : report.level_orders) std::printf(" %lld", static_cast<long long>(o));
  std::printf("\n");
  std::printf("difference_p = %.3e\ndifference_v = %.3e\n", max_relative_difference(by_fmm.field_p, direct.field_p),
              model.ncell > 0 ? max_relative_difference(by_fmm.field_v, direct.field_v) : 0.0);
  std::printf("monopole_error = %.3e\n", field_error / field_size);
  std::printf("weak_points = %lld\n", static_cast<long long>(report.weak_points));
  std::printf("sampled_points = %lld\nweak_field_s = %.6f\n", static_cast<long long>(report.sampled_points), report.weak_field);
  std::printf("fmm_results_hash = %016llx\n", static_cast<unsigned long long>(bytes_hash(by_fmm.field_v, bytes_hash(by_fmm.field_p))));
  return 0;
}
