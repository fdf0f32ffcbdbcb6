// The calls that the passes make once per translation, rule point, collocation point or
// field point take no memory from the heap once their per-thread scratch has grown to the
// orders in use. This program counts every allocation through the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "fmm/random_expansion.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/translation_operator_set.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace orvanta {
namespace {

TEST(AllocationFreeKernels, TranslationsAndPointKernelsAfterWarmUp) {
  const std::int64_t p = 14;
  const TranslationGrid grid{0.125, {}};
  std::vector<TranslationKey> keys;
  for (const std::int64_t order : {std::int64_t{6}, std::int64_t{10}, p}) {
    keys.push_back({TranslationKind::multipole_to_local, order, order, {16, -8, 24}, false});
    keys.push_back({TranslationKind::multipole_to_multipole, p, order, {1, 1, -1}, false});
    keys.push_back({TranslationKind::local_to_local, order, p, {-1, 1, 1}, false});
  }
  const Complex k(2.5, 0.2);
  const TranslationOperatorSet set = build_translation_operator_set(keys, grid, k);
  TranslationScratch scratch(p);
  const auto source = random_expansion(p, 1);
  std::vector<Complex> target(expansion_size(p)), moments(expansion_size(p)), values(expansion_size(p));
  const Point3 normal{0.0, 0.6, 0.8};

  const auto run_everything = [&] {
    for (const auto& key : keys) {
      apply_translation(*set.find(key), std::span(source).first(expansion_size(key.source_order)), target, scratch);
    }
    for (const Point3 r : {Point3{0.1, -0.05, 0.02}, Point3{0.0, 0.0, 0.0}}) {
      for (const std::int64_t order : {std::int64_t{6}, p}) {
        compute_regular_wave_functions(order, r, values, k, 1.0);
        compute_regular_wave_function_derivatives(order, r, values, k, 1.0, normal);
        add_regular_wave_functions_and_derivatives(order, r, moments, k, 0.5, Complex(0.0, 1.0), normal);
        target[0] += fmm_evaluate_local_expansion({order, source}, r, k, {1.0, Complex(0.2, 0.3), normal});
        target[1] += fmm_evaluate_local_expansion_and_derivative({order, source}, r, k, normal).derivative;
      }
    }
  };
  run_everything();  // the per-thread scratch grows here
  const long before = allocations.load();
  for (int repeat = 0; repeat < 3; ++repeat) run_everything();
  EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
}  // namespace orvanta
