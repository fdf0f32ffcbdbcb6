// Timing of the FMM translations and per-point kernels, the per-call path against the
// precomputed one:
//  - per order 5, 10, 20 and kind: one fmm_translate_* call (everything built per call),
//    building one operator, applying it, and the bytes one operator holds;
//  - the M2L set of one level of a uniform tree (offsets -3..3 per axis without the
//    neighbours: 316 vectors): build time, memory, shared rotations and coaxial sets;
//  - the per-point kernels at a rule or field point: the wave functions and their
//    derivatives as two calls against the fused moments, and a local expansion's value and
//    derivative as two evaluations against one (fmm_evaluate_local_expansion_and_derivative).
//   bench_translations [repeats]   (default 5; each figure is the median of the repeats)
// The set is built with OpenMP's thread count (OMP_NUM_THREADS); all else is one thread.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "fmm/random_expansion.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_tables.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/precomputed_translation.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/translation_operator_set.h"
#include "solver/fmm/translation_operators.h"

namespace {

using namespace orvanta;

int repeats = 5;

// Median over the repeats of the time per call in microseconds; each repeat runs the call
// until at least 50 ms have passed.
double microseconds_per_call(const std::function<void()>& call) {
  std::vector<double> figures;
  for (int r = 0; r < repeats; ++r) {
    long calls = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0.0;
    do {
      for (int i = 0; i < 16; ++i) call();
      calls += 16;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < 0.05);
    figures.push_back(elapsed / static_cast<double>(calls) * 1e6);
  }
  std::sort(figures.begin(), figures.end());
  return figures[figures.size() / 2];
}

const char* name_of(TranslationKind kind) {
  switch (kind) {
    case TranslationKind::multipole_to_multipole: return "M2M";
    case TranslationKind::multipole_to_local: return "M2L";
    case TranslationKind::local_to_local: return "L2L";
  }
  return "";
}

void time_translations(Complex k) {
  std::printf("\nOne translation, pt = ps = p (microseconds per call; bytes of one operator, unshared)\n");
  std::printf("  p  kind   per-call path   build operator   apply   speed-up   bytes\n");
  const TranslationGrid grid{0.125, {}};  // cells of side 0.25 at the deepest level
  for (const std::int64_t p : {5, 10, 20}) {
    const auto tables = build_expansion_tables(p);
    const auto source = random_expansion(p, 7);
    std::vector<Complex> target(expansion_size(p));
    for (const TranslationKind kind :
         {TranslationKind::multipole_to_multipole, TranslationKind::multipole_to_local, TranslationKind::local_to_local}) {
      // Child to parent and back, or two cells of one level three cells apart.
      const std::array<std::int64_t, 3> steps =
          kind == TranslationKind::multipole_to_local ? std::array<std::int64_t, 3>{6, -4, 2}
          : kind == TranslationKind::multipole_to_multipole ? std::array<std::int64_t, 3>{1, -1, 1}
                                                             : std::array<std::int64_t, 3>{-1, 1, -1};
      const TranslationKey key{kind, p, p, steps, false};
      const Point3 vector = translation_vector(key, grid);
      const TargetExpansion to{p, target, vector};
      const SourceExpansion from{p, source, {0.0, 0.0, 0.0}};
      const auto per_call = kind == TranslationKind::multipole_to_local       ? fmm_translate_multipole_to_local
                            : kind == TranslationKind::multipole_to_multipole ? fmm_translate_multipole_to_multipole
                                                                              : fmm_translate_local_to_local;
      const double old_path = microseconds_per_call([&] { per_call(to, from, k, tables); });
      TranslationOperatorStorage storage;
      const double build = microseconds_per_call([&] { build_translation_operator(key, grid, k, tables, storage); });
      const TranslationOperator op = build_translation_operator(key, grid, k, tables, storage);
      TranslationScratch scratch(p);
      const double apply = microseconds_per_call([&] { apply_translation(op, source, target, scratch); });
      const std::size_t bytes = storage.rotation.h.size() * sizeof(double) +
                                storage.rotation.phase.size() * sizeof(Complex) +
                                storage.coaxial.blocks.size() * sizeof(Complex);
      std::printf(" %2lld  %s  %12.2f  %15.2f  %8.2f  %8.1fx  %7zu\n", static_cast<long long>(p), name_of(kind),
                  old_path, build, apply, old_path / apply, bytes);
    }
  }
}

void time_level_set(Complex k) {
  std::printf("\nM2L set of one level: offsets -3..3 cells per axis without the 27 neighbours (%d threads)\n",
              omp_get_max_threads());
  std::printf("  p  operators  rotations  coaxial sets   build ms   memory MB   per operator KB\n");
  const TranslationGrid grid{0.125, {}};
  for (const std::int64_t p : {5, 10, 20}) {
    std::vector<TranslationKey> keys;
    for (std::int64_t z = -3; z <= 3; ++z) {
      for (std::int64_t y = -3; y <= 3; ++y) {
        for (std::int64_t x = -3; x <= 3; ++x) {
          if (std::max({std::abs(x), std::abs(y), std::abs(z)}) <= 1) continue;
          keys.push_back({TranslationKind::multipole_to_local, p, p, {2 * x, 2 * y, 2 * z}, false});
        }
      }
    }
    std::vector<double> figures;
    std::size_t bytes = 0, rotations = 0, coaxials = 0;
    for (int r = 0; r < repeats; ++r) {
      const auto start = std::chrono::steady_clock::now();
      const TranslationOperatorSet set = build_translation_operator_set(keys, grid, k);
      figures.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3);
      bytes = set.memory_bytes();
      rotations = set.rotations.size();
      coaxials = set.coaxials.size();
    }
    std::sort(figures.begin(), figures.end());
    std::printf(" %2lld  %9zu  %9zu  %12zu  %9.2f  %10.2f  %16.1f\n", static_cast<long long>(p), keys.size(), rotations,
                coaxials, figures[figures.size() / 2], bytes / 1.0e6, bytes / 1.0e3 / static_cast<double>(keys.size()));
  }
}

void time_point_kernels(Complex k) {
  std::printf("\nPer-point kernels at |k r| about 0.5 (microseconds per point)\n");
  std::printf("  p   R alone   dR alone   R + dR: two calls   fused   |   value   derivative   both: two calls   one call\n");
  const Point3 normal{0.0, 0.6, 0.8};
  const Point3 r{0.06, -0.08, 0.05};
  for (const std::int64_t p : {5, 10, 20}) {
    std::vector<Complex> M(expansion_size(p)), R(expansion_size(p)), dR(expansion_size(p));
    const auto L = random_expansion(p, 7);
    const Complex a(0.3, 0.1), b(-0.2, 0.4);
    const double values = microseconds_per_call([&] { compute_regular_wave_functions(p, r, R, k, a); });
    const double derivatives =
        microseconds_per_call([&] { compute_regular_wave_function_derivatives(p, r, dR, k, b, normal); });
    const double separate = microseconds_per_call([&] {
      compute_regular_wave_functions(p, r, R, k, a);
      compute_regular_wave_function_derivatives(p, r, dR, k, b, normal);
      for (std::size_t i = 0; i < M.size(); ++i) M[i] += R[i] + dR[i];
    });
    const double fused =
        microseconds_per_call([&] { add_regular_wave_functions_and_derivatives(p, r, M, k, a, b, normal); });
    Complex sum = 0.0;
    const LocalExpansion local{p, L};
    const double value = microseconds_per_call([&] { sum += fmm_evaluate_local_expansion(local, r, k, {1.0, 0.0, normal}); });
    const double derivative =
        microseconds_per_call([&] { sum += fmm_evaluate_local_expansion(local, r, k, {0.0, 1.0, normal}); });
    const double two_calls = microseconds_per_call([&] {
      sum += fmm_evaluate_local_expansion(local, r, k, {1.0, 0.0, normal});
      sum += fmm_evaluate_local_expansion(local, r, k, {0.0, 1.0, normal});
    });
    const double one_call = microseconds_per_call([&] {
      const LocalExpansionValue both = fmm_evaluate_local_expansion_and_derivative(local, r, k, normal);
      sum += both.value + both.derivative;
    });
    std::printf(" %2lld  %8.3f  %9.3f  %18.3f  %6.3f   |  %6.3f  %11.3f  %16.3f  %9.3f\n", static_cast<long long>(p),
                values, derivatives, separate, fused, value, derivative, two_calls, one_call);
    if (sum == Complex(1e300)) std::printf("%g\n", sum.real());  // keeps the sums alive
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) repeats = std::max(1, std::atoi(argv[1]));
  const Complex k(5.0, 0.0);  // ka about 1.25 for the cells of side 0.25
  std::printf("bench_translations: median of %d repeats, k = %g\n", repeats, k.real());
  time_translations(k);
  time_level_set(k);
  time_point_kernels(k);
  return 0;
}
