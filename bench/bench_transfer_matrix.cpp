// Timing of the transfer-matrix jobs on a sphere of about 2,000 elements with 500 field
// points (radiation, velocity given, HBIE on): every phase of forming the matrix, the
// whole forming job with the file, and the job that reads it back and applies it.
//   bench_transfer_matrix [nlon nlat nfield]   (default 40 26 500: 2,000 elements)
// The thread count is OpenMP's (OMP_NUM_THREADS).
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "solver/bem/quadrature.h"
#include "solver/bem/transfer_matrix/transfer_matrix_algebra.h"
#include "solver/bem/transfer_matrix/transfer_matrix_apply.h"
#include "solver/bem/transfer_matrix/transfer_matrix_blocks.h"
#include "solver/bem/transfer_matrix/transfer_matrix_form.h"

namespace {

using namespace orvanta;

// Seconds from start to now on the steady clock, which never runs backwards, so a clock adjustment
// during a phase cannot distort the figure.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A latitude-longitude sphere of radius 1: 2 nlon (nlat - 1) triangles, normals inwards.
BoundaryModel make_sphere(int nlon, int nlat) {
  BoundaryModel model;
  // The north pole is node 0.
  model.node_xyz.push_back({0.0, 0.0, 1.0});
  // Rings a = 1 to nlat - 1 at theta = pi a / nlat, each with nlon nodes; the default 40 by 26
  // gives 1 + 25 * 40 + 1 = 1,002 nodes.
  for (int a = 1; a < nlat; ++a) {
    const double theta = std::numbers::pi * a / nlat;
    for (int b = 0; b < nlon; ++b) {
      const double phi = 2.0 * std::numbers::pi * b / nlon;
      model.node_xyz.push_back({std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)});
    }
  }
  model.node_xyz.push_back({0.0, 0.0, -1.0});
  // Node b of ring a, after the north pole; b % nlon turns b = nlon back into 0, which closes each
  // ring.
  const auto ring = [&](int a, int b) { return static_cast<std::int64_t>(1 + (a - 1) * nlon + (b % nlon)); };
  // The south pole is the last node pushed.
  const auto south = static_cast<std::int64_t>(model.node_xyz.size()) - 1;
  // Each triangle is listed clockwise seen from outside, so (x2-x1)x(x3-x1) points inwards.
  for (int b = 0; b < nlon; ++b) model.element_nodes.push_back({0, ring(1, b + 1), ring(1, b)});
  // Each of the nlat - 2 bands between rings a and a + 1 gets two triangles per longitude step, so
  // with both caps the total is 2 nlon (nlat - 1), 2,000 for the default.
  for (int a = 1; a + 1 < nlat; ++a) {
    for (int b = 0; b < nlon; ++b) {
      model.element_nodes.push_back({ring(a, b), ring(a, b + 1), ring(a + 1, b)});
      model.element_nodes.push_back({ring(a, b + 1), ring(a + 1, b + 1), ring(a + 1, b)});
    }
  }
  // The south cap lists its ring nodes in the opposite order to the north cap, keeping the
  // clockwise order seen from outside.
  for (int b = 0; b < nlon; ++b) model.element_nodes.push_back({south, ring(nlat - 1, b), ring(nlat - 1, b + 1)});
  model.nnode = static_cast<std::int64_t>(model.node_xyz.size());
  model.nelem = static_cast<std::int64_t>(model.element_nodes.size());
  // Each normal is the normalized cross product of two edges, and each centroid the mean of the
  // three vertices.
  for (const auto& tri : model.element_nodes) {
    const Point3& x1 = model.node_xyz[tri[0]];
    const Point3& x2 = model.node_xyz[tri[1]];
    const Point3& x3 = model.node_xyz[tri[2]];
    const Point3 u{x2[0] - x1[0], x2[1] - x1[1], x2[2] - x1[2]};
    const Point3 v{x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
    Point3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    model.normal.push_back({n[0] / len, n[1] / len, n[2] / len});
    model.centroid.push_back(
        {(x1[0] + x2[0] + x3[0]) / 3.0, (x1[1] + x2[1] + x3[1]) / 3.0, (x1[2] + x2[2] + x3[2]) / 3.0});
  }
  // Every element is given normal velocity i.
  model.bc_type.assign(model.nelem, bc_velocity);
  model.bc_value.assign(model.nelem, Complex(0.0, 1.0));
  model.bc_value_input = model.bc_value;
  model.panel_id.assign(model.nelem, 1);
  // Slightly larger than the sphere's diameter of 2.
  model.box_size = 2.1;
  return model;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments are read with atoi and not checked.
  const int nlon = argc > 1 ? std::atoi(argv[1]) : 40;
  const int nlat = argc > 2 ? std::atoi(argv[2]) : 26;
  const int nfield = argc > 3 ? std::atoi(argv[3]) : 500;

  BoundaryModel model = make_sphere(nlon, nlat);
  for (int i = 0; i < nfield; ++i) {  // a spiral of points between radius 2 and 4
    // t runs evenly through (0, 1); theta = acos(1 - 2t) spaces the points evenly in cos theta,
    // and r grows linearly from 2 to 4, so every point lies outside the unit sphere.
    const double t = (i + 0.5) / nfield;
    const double theta = std::acos(1.0 - 2.0 * t);
    const double phi = 2.399963229728653 * i;
    const double r = 2.0 + 2.0 * t;
    model.field_xyz.push_back({r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                               r * std::cos(theta)});
  }
  model.nfield = nfield;

  RunParameters run;
  run.problem_space = full_space;
  run.cspeed = 340.0;
  run.rou = 1.2;
  run.HBIE = 1;
  FrequencyState state;
  state.ifreq = 1;
  state.freq = 100.0;
  state.omega = 2.0 * std::numbers::pi * state.freq;
  // At 100 Hz and 340 m/s, k is about 1.85.
  state.k = Complex(state.omega / run.cspeed, 0.0);
  state.cbie_weight = 1.0;
  // For the default mesh this is -i * 4.2 / sqrt(2000), about -0.094i.
  state.hbie_coupling = Complex(0.0, -2.0 * model.box_size / std::sqrt(double(model.nelem)));
  set_triangle_rule(3);

  const std::int64_t n = model.nelem;
  const std::int64_t nf = model.nfield;
  std::printf("elements %lld, field points %lld, threads %d, rule id 3\n", static_cast<long long>(n),
              static_cast<long long>(nf), omp_get_max_threads());

  // The phases of the velocity-given case, one by one.
  const BurtonMillerEquation eq = make_burton_miller_equation(run, state);
  // Each n-by-n matrix of the default 2,000 elements takes 64 MB; fp and fq hold nf rows of n.
  std::vector<Complex> dp(n * n), dq(n * n), c(n * n), fp(nf * n), fq(nf * n);
  auto start = std::chrono::steady_clock::now();
  atm_fill_boundary_matrices(model, eq, dp, dq);
  const double t_fill = seconds_since(start);
  start = std::chrono::steady_clock::now();
  // Dp is replaced by its inverse, so the product that follows forms Dp^-1 Dq.
  atm_invert_in_place(dp, n);
  const double t_invert = seconds_since(start);
  start = std::chrono::steady_clock::now();
  atm_multiply(Complex(1.0), dp, dq, Complex(0.0), c, n, n, n);
  const double t_product = seconds_since(start);
  start = std::chrono::steady_clock::now();
  atm_build_field_matrices(model, eq, fp, fq);
  const double t_field = seconds_since(start);
  start = std::chrono::steady_clock::now();
  // fq is overwritten with T = Fq - Fp C, as the closing table prints it.
  atm_multiply(Complex(-1.0), fp, c, Complex(1.0), fq, nf, n, n);
  const double t_transfer = seconds_since(start);

  // The two jobs, with the file.
  const auto folder = std::filesystem::temp_directory_path() / "orvanta_bench_atm";
  std::filesystem::create_directories(folder);
  std::vector<Complex> solution(n);
  FieldResults field(nf, 1);
  const IncidentSources no_sources;
  double t_form = 0.0;
  double t_apply = 0.0;
  {
    TransferMatrixFile file(folder);
    // Each job gets its own copy of the model, so whatever the first job does to its copy cannot
    // reach the second.
    BoundaryModel working = model;
    const AtmJob job{run, working, no_sources, state, {}, solution, field};
    start = std::chrono::steady_clock::now();
    atm_compute_and_store(job, file);
    // Writing the held block counts in the forming time.
    atm_file_write_held_block(file);
    t_form = seconds_since(start);
  }
  // The size is read after the forming job, before the file is read back.
  const auto bytes = std::filesystem::file_size(folder / atm_file_name);
  {
    TransferMatrixFile file(folder);
    BoundaryModel working = model;
    const AtmJob job{run, working, no_sources, state, {}, solution, field};
    start = std::chrono::steady_clock::now();
    atm_retrieve_and_apply(job, file);
    t_apply = seconds_since(start);
  }
  std::filesystem::remove_all(folder);

  std::printf("boundary matrices Dp, Dq  %8.3f s\n", t_fill);
  std::printf("inverse (ZGETRF, ZGETRI)  %8.3f s\n", t_invert);
  std::printf("C := Dp^-1 Dq (ZGEMM)     %8.3f s\n", t_product);
  std::printf("field matrices Fp, Fq     %8.3f s\n", t_field);
  std::printf("T := Fq - Fp C (ZGEMM)    %8.3f s\n", t_transfer);
  // MB here means 10^6 bytes.
  std::printf("job 3, whole (with file)  %8.3f s   (file %.1f MB)\n", t_form, bytes / 1.0e6);
  std::printf("job 4, whole (read+apply) %8.3f s\n", t_apply);
  return 0;
}
