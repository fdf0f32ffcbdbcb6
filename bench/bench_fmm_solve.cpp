// Timing of the FMM solve of one frequency on a pulsating sphere (an icosphere of
// 20 * 4^level elements, radius 1, normal velocity 1, the 6-point rule), stage by stage:
// tree with its lists, plan, translation operators and arrays; the far part of the
// right-hand side (the known velocities' product); the near field, integrated once (its
// part of that product, the store of kept blocks, the leaf blocks); the factoring of the
// leaf blocks; one GMRES product; the whole GMRES loop. It reports the sizes
// behind them, the peak resident memory, the error against the closed form, and with
// DENSE = 1 the difference from the conventional solve of the same mesh.
//   bench_fmm_solve LEVEL KA HBIE LEAF MAX_LEVEL ORDER [TOLERANCE NSTK RESTART DENSE]
// The thread count is OpenMP's (OMP_NUM_THREADS).
#include <omp.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/fmm_solve.h"

namespace {

using namespace orvanta;

constexpr double sound_speed = 343.0;
constexpr double density = 1.21;

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: bench_fmm_solve LEVEL KA HBIE LEAF MAX_LEVEL ORDER [TOLERANCE NSTK RESTART DENSE]\n");
    return 2;
  }
  const int level = std::atoi(argv[1]);
  const double ka = std::atof(argv[2]);
  const bool hbie = std::atoi(argv[3]) != 0;
  FmmParameters fmm;
  fmm.max_leaf_elements = std::atoll(argv[4]);
  fmm.max_level = std::atoll(argv[5]);
  fmm.expansion_order = std::atoll(argv[6]);
  fmm.tolerance = argc > 7 ? std::atof(argv[7]) : 1e-4;
  fmm.nstk = argc > 8 ? std::atoll(argv[8]) : 200'000'000;
  fmm.restart = argc > 9 ? std::atoll(argv[9]) : 50;
  const bool dense = argc > 10 && std::atoi(argv[10]) != 0;
  fmm.max_iterations = 300;
  fmm.ncellmx = 100'000'000;
  fmm.nleafmx = 100'000'000;

  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, level));
  RunParameters run;
  FrequencyState state;
  state.k = ka;
  state.omega = ka * sound_speed;
  state.cbie_weight = 1.0;
  state.hbie_coupling = hbie ? Complex(0.0, -2.0 * model.box_size / std::sqrt(double(model.nelem))) : Complex{};
  model.bc_value.assign(model.nelem, Complex(0.0, state.omega * density));
  set_triangle_rule(8);

  std::vector<Complex> p(model.nelem);
  std::int64_t nstk_work = fmm.nstk;
  FmmSolveReport report;
  const auto start = std::chrono::steady_clock::now();
  const GmresInfo info = fmm_solve(model, run, IncidentSources{}, state, fmm, nstk_work, p, &report);
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double rss = peak_rss_mb();

  const Complex ik(0.0, ka);
  const Complex exact = density * sound_speed * ik / (1.0 - ik);
  double worst = 0.0, squares = 0.0;
  for (const Complex v : p) {
    const double e = std::abs(v - exact) / std::abs(exact);
    worst = std::max(worst, e);
    squares += e * e;
  }
  const double per_product = report.products > 0 ? report.product_time / double(report.products) : 0.0;
  std::printf("N %lld ka %.2f hbie %d leaf %lld max_level %lld p %lld threads %d\n", (long long)model.nelem, ka,
              hbie ? 1 : 0, (long long)fmm.max_leaf_elements, (long long)fmm.max_level,
              (long long)fmm.expansion_order, omp_get_max_threads());
  std::printf("  tree %.3f s  rhs %.3f s  near field %.3f s  preconditioner %.3f s  product %.3f s  gmres %.3f s  "
              "total %.3f s\n",
              report.tree, report.right_hand_side, report.near_field, report.preconditioner, per_product, report.gmres,
              total);
  std::printf("  status %lld iterations %lld products %lld  levels %lld cells %lld leaves %lld direct pairs %lld\n",
              (long long)info.status, (long long)info.iterations, (long long)report.products, (long long)report.levels,
              (long long)report.cells, (long long)report.leaves, (long long)report.direct_pairs);
  std::printf("  store %.1f MB  expansions %.1f MB  operators %.1f MB  peak RSS %.1f MB\n",
              report.store_words * 16.0 / 1e6, report.expansion_words * 16.0 / 1e6, report.operator_bytes / 1e6, rss);
  std::printf("  error against the closed form: max %.3e rms %.3e\n", worst, std::sqrt(squares / double(model.nelem)));
  if (dense) {
    std::vector<Complex> q(model.nelem);
    const auto dense_start = std::chrono::steady_clock::now();
    cbem_solve(model, run, IncidentSources{}, state, q);
    const double dense_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - dense_start).count();
    double d2 = 0.0, s2 = 0.0, dmax = 0.0, dense_worst = 0.0;
    for (std::int64_t e = 0; e < model.nelem; ++e) {
      d2 += std::norm(p[e] - q[e]);
      s2 += std::norm(q[e]);
      dmax = std::max(dmax, std::abs(p[e] - q[e]) / std::abs(q[e]));
      dense_worst = std::max(dense_worst, std::abs(q[e] - exact) / std::abs(exact));
    }
    std::printf("  dense solve %.3f s, its error against the closed form: max %.3e\n", dense_time, dense_worst);
    std::printf("  FMM against dense: relative %.3e, largest element %.3e\n", std::sqrt(d2 / s2), dmax);
  }
  return info.status == 0 ? 0 : 1;
}
