// Timing of the ACA solve of one frequency on a pulsating sphere (radius 1, HBIE on, the
// 6-point rule): each stage on its own (tree, right-hand side, first product with the
// assembly, later products, the whole GMRES loop), the storage the blocks keep, their
// ranks and the peak memory of the process; with --dense also the conventional solve of the
// same model and the difference between the two solutions.
//   bench_aca_sphere LEVEL KA [--dense] [--tolerance T]   (20 * 4^LEVEL elements)
// The thread count is OpenMP's (OMP_NUM_THREADS). Lines with the figures start "bench:".
#include <omp.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/aca/aca_solve.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/quadrature.h"
#include "support/relative_difference.h"

namespace {

using namespace orvanta;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_aca_sphere LEVEL KA [--dense] [--tolerance T]\n");
    return 2;
  }
  const int level = std::atoi(argv[1]);
  const double ka = std::atof(argv[2]);
  bool dense = false;
  double tolerance = 1e-4;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dense") dense = true;
    if (arg == "--tolerance" && i + 1 < argc) tolerance = std::atof(argv[++i]);
  }
  const double rho = 1.21, c = 343.0;

  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, level));
  const std::int64_t n = model.nelem;
  FrequencyState state;
  state.k = ka;
  state.omega = ka * c;
  state.hbie_coupling = Complex(0.0, -2.0 * model.box_size / std::sqrt(static_cast<double>(n)));
  model.bc_value.assign(n, Complex(0.0, state.omega * rho));
  RunParameters run;
  FmmParameters fmm;
  fmm.max_leaf_elements = 10;
  fmm.expansion_order = 10;
  fmm.tolerance = tolerance;
  fmm.max_iterations = 300;
  fmm.ncellmx = 1000000;
  fmm.nleafmx = 1000000;
  fmm.restart = 50;
  set_triangle_rule(8);

  std::vector<Complex> aca(n);
  AcaSolveStatistics st;
  auto start = std::chrono::steady_clock::now();
  const GmresInfo info = aca_solve(model, run, {}, state, fmm, aca, &st);
  const double aca_seconds = seconds_since(start);
  const double aca_peak = peak_rss_mib();

  const Complex ik(0.0, ka);
  const Complex exact = rho * c * ik / (1.0 - ik);
  double worst = 0.0;
  for (const Complex p : aca) worst = std::max(worst, std::abs(p - exact) / std::abs(exact));
  const AcaSizes sizes = aca_sizes(n, model.box_size, state.k, fmm);
  const double mib = 16.0 / 1048576.0;
  std::printf("bench: N %lld ka %.2f kd %.1f threads %d leaf %lld K %lld tolerance %.0e\n",
              static_cast<long long>(n), ka, std::abs(model.box_size * state.k), omp_get_max_threads(),
              static_cast<long long>(sizes.leaf_size), static_cast<long long>(sizes.rank_limit), tolerance);
  std::printf("bench: clusters %lld dense blocks %lld low-rank blocks %lld\n", static_cast<long long>(st.clusters),
              static_cast<long long>(st.dense_blocks), static_cast<long long>(st.low_rank_blocks));
  std::printf(
      "bench: seconds tree %.3f rhs %.3f first-product %.3f later-products %.3f (%lld products) gmres %.3f "
      "aca-total %.3f\n",
      st.tree_seconds, st.rhs_seconds, st.first_product_seconds, st.later_products_seconds,
      static_cast<long long>(st.products - 1), st.gmres_seconds, aca_seconds);
  std::printf("bench: status %lld iterations %lld\n", static_cast<long long>(info.status),
              static_cast<long long>(info.iterations));
  std::printf(
      "bench: storage %.1f MiB (%.3f N^2; dense blocks %.1f MiB) mean rank %.1f largest %lld admissible kept dense "
      "%lld recomputed %lld\n",
      static_cast<double>(st.stored_words) * mib,
      static_cast<double>(st.stored_words) / (static_cast<double>(n) * static_cast<double>(n)),
      static_cast<double>(st.dense_count) * mib, st.mean_rank, static_cast<long long>(st.largest_rank),
      static_cast<long long>(st.admissible_stored_dense), static_cast<long long>(st.recomputed_blocks));
  std::printf("bench: peak-rss %.0f MiB  closed-form error %.2e\n", aca_peak, worst);
  std::fflush(stdout);

  if (dense) {
    std::vector<Complex> u(n);
    start = std::chrono::steady_clock::now();
    cbem_solve(model, run, {}, state, u);
    std::printf("bench: dense seconds %.3f peak-rss %.0f MiB difference %.2e\n", seconds_since(start), peak_rss_mib(),
                test::relative_difference(aca, u));
  }
  return 0;
}
