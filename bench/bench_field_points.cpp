// Timing of the field-point evaluation, direct and by FMM, on a pulsating sphere (an
// icosphere of 20 * 4^level elements, radius 1, ka = 1, the closed-form surface values)
// with field points on concentric spherical shells around it (radii 1.2 .. 3, latitude-
// longitude grids joined into quadrilateral cells). Each FMM stage is timed on its own.
//   bench_field_points direct LEVEL SHELLS NLAT NLON [RESULT_FILE]
//   bench_field_points fmm LEVEL SHELLS NLAT NLON ORDER LEAF MAX_LEVEL [DIRECT_RESULT_FILE]
// The direct run writes its pressures and velocities to RESULT_FILE; the FMM run reads
// such a file and reports the largest difference over the largest direct value. Both
// report the error against the closed form and the peak resident memory of the process.
// The thread count is OpenMP's (OMP_NUM_THREADS); the field rule is the 6-point rule.
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "support/relative_difference.h"
#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/field_point_shells.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_point_normal.h"
#include "solver/bem/quadrature.h"
#include "solver/common/cpu_time.h"
#include "solver/fmm/field_downward_pass.h"
#include "solver/fmm/field_evaluation.h"

namespace {

using namespace orvanta;
using test::max_relative_difference;

constexpr double sound_speed = 343.0;
constexpr double density = 1.21;
constexpr double wave_number = 1.0;
constexpr Complex i_unit(0.0, 1.0);

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// p(r) of a sphere of radius 1 pulsating with velocity 1 along the inward element normal.
Complex pulsating_pressure(double r) {
  const Complex ik = i_unit * wave_number;
  return density * sound_speed * (ik / (1.0 - ik)) * std::exp(ik * (r - 1.0)) / r;
}

double closed_form_error(const BoundaryModel& model, const FieldResults& field) {
  double difference = 0.0;
  double scale = 0.0;
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    const Point3& x = model.field_xyz[i];
    const Complex exact = pulsating_pressure(std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]));
    difference = std::max(difference, std::abs(field.field_p[i] - exact));
    scale = std::max(scale, std::abs(exact));
  }
  return difference / scale;
}

void write_results(const std::string& file, const FieldResults& field) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(field.field_p.data()), field.field_p.size() * sizeof(Complex));
  out.write(reinterpret_cast<const char*>(field.field_v.data()), field.field_v.size() * sizeof(Complex));
}

bool read_results(const std::string& file, std::int64_t nfield, std::vector<Complex>& p, std::vector<Complex>& v) {
  std::ifstream in(file, std::ios::binary);
  p.resize(nfield);
  v.resize(nfield);
  in.read(reinterpret_cast<char*>(p.data()), nfield * sizeof(Complex));
  in.read(reinterpret_cast<char*>(v.data()), nfield * sizeof(Complex));
  return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s direct|fmm LEVEL SHELLS NLAT NLON [ORDER LEAF MAX_LEVEL] [RESULT_FILE]\n", argv[0]);
    return 2;
  }
  const std::string method = argv[1];
  const bool fmm = method == "fmm";
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, std::atoi(argv[2])));
  test::add_field_shells(model, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  const std::vector<Complex> p(model.nelem, pulsating_pressure(1.0));
  const std::vector<Complex> q(model.nelem, i_unit * wave_number * sound_speed * density);

  RunParameters run;
  run.cspeed = sound_speed;
  run.rou = density;
  FrequencyState state;
  state.omega = wave_number * sound_speed;
  state.k = wave_number;
  FmmParameters settings;
  if (fmm) {
    if (argc < 9) return 2;
    settings.field_expansion_order = std::atoi(argv[6]);
    settings.max_leaf_elements = std::atoi(argv[7]);
    settings.max_level = std::atoi(argv[8]);
    settings.ncellmx = settings.nleafmx = 100'000'000;
    settings.tolerance = 1e-4;  // the example's: the accuracy the levels' orders are chosen for
  }
  const int file_argument = fmm ? 9 : 6;
  const std::string result_file = argc > file_argument ? argv[file_argument] : "";
  set_triangle_rule(8);
  std::printf("%s: %lld elements, %lld field points, %d threads\n", method.c_str(), static_cast<long long>(model.nelem),
              static_cast<long long>(model.nfield), omp_get_max_threads());

  FieldResults field;
  const BoundarySolution boundary{p, q};
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = process_cpu_seconds();
  if (!fmm) {
    evaluate_field_points_direct(model, run, IncidentSources{}, state, boundary, {}, field);
    std::printf("direct evaluation      %9.3f s\n", seconds_since(start));
    std::printf("direct CPU time        %9.3f s\n", process_cpu_seconds() - cpu_start);
    if (!result_file.empty()) write_results(result_file, field);
  } else {
    // The stages of the evaluation, each timed.
    FieldFmmReport stages;
    fmm_evaluate_field_points(model, run, settings, IncidentSources{}, state, boundary, {}, field, &stages);
    std::printf("tree and plan          %9.3f s  (%lld cells, %lld levels, %lld translations, %lld point "
                "evaluations)\n",
                stages.tree, static_cast<long long>(stages.cells), static_cast<long long>(stages.levels),
                static_cast<long long>(stages.translations), static_cast<long long>(stages.point_evaluations));
    std::printf("direct entries         %9.3g  (%.2g of all element-point pairs)\n",
                static_cast<double>(stages.direct_entries),
                static_cast<double>(stages.direct_entries) /
                    (static_cast<double>(model.nelem) * static_cast<double>(model.nfield)));
    std::printf("level orders          ");
    for (const std::int64_t order : stages.level_orders) std::printf(" %lld", static_cast<long long>(order));
    std::printf("\n");
    std::printf("translation operators  %9.3f s  (%.1f MB)\n", stages.operators,
                static_cast<double>(stages.operator_bytes) / 1e6);
    std::printf("upward pass            %9.3f s\n", stages.upward);
    std::printf("downward pass          %9.3f s\n", stages.downward);
    std::printf("completion             %9.3f s\n", stages.completion);
    std::printf("weak-field check       %9.3f s  (%lld points sampled, %lld handed to the direct sums)\n",
                stages.weak_field, static_cast<long long>(stages.sampled_points),
                static_cast<long long>(stages.weak_points));
    std::printf("FMM evaluation         %9.3f s\n", seconds_since(start));
    std::printf("FMM CPU time           %9.3f s\n", process_cpu_seconds() - cpu_start);
    std::vector<Complex> direct_p, direct_v;
    if (!result_file.empty() && read_results(result_file, model.nfield, direct_p, direct_v)) {
      std::printf("difference p           %9.2e\n", max_relative_difference(field.field_p, direct_p));
      std::printf("difference v           %9.2e\n", max_relative_difference(field.field_v, direct_v));
    }
  }
  std::printf("error vs closed form   %9.2e\n", closed_form_error(model, field));
  std::printf("peak memory            %9.1f MB\n", peak_memory_mb());
  return 0;
}
