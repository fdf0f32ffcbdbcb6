#include "solver/fmm/coaxial_translation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/fmm/expansion_layout.h"

namespace orvanta {
namespace {

// Per-thread scratch of one shift: the sectorial sequences and the coefficient block of the
// degree in hand. Grows to the largest orders met, then reused.
struct CoaxialWorkspace {
  std::int64_t degrees = 0;  // sectorial sequences kept for s = 0..degrees - 1
  std::int64_t width = 0;    // P + 2 values per sequence or block row
  std::vector<Complex> row_side;  // rho_s(n) at s * width + n
  std::vector<Complex> block;     // E(l, n), n >= l, at l * width + n
  std::vector<double> root;       // sqrt(2n+1)
  std::vector<double> a_of_degree;  // a(m, n) of the degree in hand
  std::vector<Complex> paired;      // the source of the degree in hand, paired and weighted

  Complex& rho(std::int64_t s, std::int64_t n) { return row_side[s * width + n]; }
  Complex& E(std::int64_t l, std::int64_t n) { return block[l * width + n]; }
  // E^m(l, n) for any l, n >= m within the orders of the shift.
  Complex coefficient(std::int64_t l, std::int64_t n) {
    return n >= l ? E(l, n) : parity(l + n) * E(n, l);
  }
};

// Seeds and sectorial sequences for degrees 0..min(pt, ps); higher degrees contribute nothing.
void build_sectorial_sequences(const CoaxialShift& shift, const ExpansionTables& tables, CoaxialWorkspace& work) {
  const std::int64_t pt = shift.target_order;
  const std::int64_t ps = shift.source_order;
  const std::int64_t P = pt + ps;
  work.degrees = std::min(pt, ps) + 1;
  work.width = P + 2;
  const auto size = static_cast<std::size_t>(work.degrees * work.width);
  if (work.row_side.size() < size) work.row_side.resize(size);
  if (work.block.size() < size) work.block.resize(size);
  work.root.resize(static_cast<std::size_t>(P + 1));
  for (std::int64_t n = 0; n <= P; ++n) work.root[n] = std::sqrt(static_cast<double>(2 * n + 1));

  const bool swapped = shift.orientation == SeedOrientation::swapped;
  for (std::int64_t n = 0; n <= P; ++n) {
    const Complex seed = work.root[n] * shift.radial[n];
    work.rho(0, n) = swapped ? parity(n) * seed : seed;
  }
  for (std::int64_t s = 1; s < work.degrees; ++s) {
    const double inverse = 1.0 / tables.b(-s, s);
    for (std::int64_t n = s; n <= P - s; ++n) {
      work.rho(s, n) = (tables.b(-s, n) * work.rho(s - 1, n - 1) - tables.b(s - 1, n + 1) * work.rho(s - 1, n + 1)) * inverse;
    }
  }
}

// E^m(l, n) on the upper triangle n >= l, for l = m..min(pt, ps) and n up to P - l. There
// each step's result is as large as its largest term; below the diagonal the recurrence
// would cancel away the small values that a shift at small kd needs, so those come from
// the symmetry E^m(l, n) = (-1)^(l+n) E^m(n, l) instead.
void build_degree_block(const CoaxialShift& shift, const ExpansionTables& tables, std::int64_t m,
                        CoaxialWorkspace& work) {
  const std::int64_t P = shift.target_order + shift.source_order;
  const std::int64_t last_row = std::min(shift.target_order, shift.source_order);
  // a(m, n) for n = -1..P, side by side for the inner loop.
  work.a_of_degree.resize(static_cast<std::size_t>(P + 2));
  double* a = work.a_of_degree.data() + 1;
  for (std::int64_t n = -1; n <= P; ++n) a[n] = tables.a(m, n);

  for (std::int64_t n = m; n <= P - m; ++n) work.E(m, n) = work.rho(m, n);
  for (std::int64_t l = m + 1; l <= last_row; ++l) {
    const double inverse = 1.0 / a[l - 1];
    const Complex* previous = &work.E(l - 1, 0);
    Complex* row = &work.E(l, 0);
    if (l - 2 >= m) {
      const Complex* two_back = &work.E(l - 2, 0);
      for (std::int64_t n = l; n <= P - l; ++n) {
        row[n] = (a[l - 2] * two_back[n] - a[n] * previous[n + 1] + a[n - 1] * previous[n - 1]) * inverse;
      }
    } else {
      for (std::int64_t n = l; n <= P - l; ++n) row[n] = (a[n - 1] * previous[n - 1] - a[n] * previous[n + 1]) * inverse;
    }
  }
}

// One workspace per thread, shared by every shift the thread computes.
CoaxialWorkspace& thread_workspace() {
  thread_local CoaxialWorkspace work;
  return work;
}

}  // namespace

void apply_coaxial_translation(const CoaxialShift& shift, const ExpansionTables& tables, std::span<const Complex> X,
                               std::span<Complex> Y) {
  CoaxialWorkspace& work = thread_workspace();
  const std::int64_t pt = shift.target_order;
  const std::int64_t ps = shift.source_order;
  std::fill(Y.begin(), Y.begin() + expansion_size(pt), Complex{});
  build_sectorial_sequences(shift, tables, work);
  const bool mirrored = shift.pairing == DegreePairing::mirrored;
  work.paired.resize(static_cast<std::size_t>(2 * (ps + 1)));
  Complex* plus_source = work.paired.data();        // sqrt(2n+1) X'(n, m)
  Complex* minus_source = plus_source + (ps + 1);   // sqrt(2n+1) X'(n, -m)
  for (std::int64_t m = 0; m < work.degrees; ++m) {
    build_degree_block(shift, tables, m, work);
    for (std::int64_t n = m; n <= ps; ++n) {
      const Complex up = X[expansion_index(n, m)];
      const Complex down = X[expansion_index(n, -m)];
      plus_source[n] = work.root[n] * (mirrored ? parity(m) * down : up);
      minus_source[n] = work.root[n] * (mirrored ? parity(m) * up : down);
    }
    for (std::int64_t l = m; l <= pt; ++l) {
      Complex plus = 0.0;
      Complex minus = 0.0;
      // Below the diagonal by the symmetry, on and above it from the block row.
      const std::int64_t lower_end = std::min(l - 1, ps);
      for (std::int64_t n = m; n <= lower_end; ++n) {
        const Complex coefficient = parity(l + n) * work.E(n, l);
        plus += coefficient * plus_source[n];
        minus += coefficient * minus_source[n];
      }
      if (l <= ps) {
        const Complex* row = &work.E(l, 0);
        for (std::int64_t n = l; n <= ps; ++n) {
          plus += row[n] * plus_source[n];
          minus += row[n] * minus_source[n];
        }
      }
      const double inverse = 1.0 / work.root[l];
      Y[expansion_index(l, m)] = plus * inverse;
      if (m > 0) Y[expansion_index(l, -m)] = minus * inverse;
    }
  }
}

std::int64_t weighted_coaxial_coefficient_count(std::int64_t target_order, std::int64_t source_order) {
  std::int64_t count = 0;
  for (std::int64_t m = 0; m <= std::min(target_order, source_order); ++m) {
    count += (target_order - m + 1) * (source_order - m + 1);
  }
  return count;
}

void compute_weighted_coaxial_coefficients(const CoaxialShift& shift, const ExpansionTables& tables,
                                           std::span<Complex> blocks) {
  CoaxialWorkspace& work = thread_workspace();
  build_sectorial_sequences(shift, tables, work);
  Complex* out = blocks.data();
  for (std::int64_t m = 0; m < work.degrees; ++m) {
    build_degree_block(shift, tables, m, work);
    for (std::int64_t l = m; l <= shift.target_order; ++l) {
      const double inverse = 1.0 / work.root[l];
      for (std::int64_t n = m; n <= shift.source_order; ++n) *out++ = (work.root[n] * inverse) * work.coefficient(l, n);
    }
  }
}

void compute_coaxial_coefficients(const CoaxialShift& shift, const ExpansionTables& tables, std::int64_t m,
                                  std::span<Complex> E) {
  CoaxialWorkspace work;
  build_sectorial_sequences(shift, tables, work);
  build_degree_block(shift, tables, m, work);
  const std::int64_t columns = shift.source_order - m + 1;
  for (std::int64_t l = m; l <= shift.target_order; ++l) {
    for (std::int64_t n = m; n <= shift.source_order; ++n) E[(l - m) * columns + (n - m)] = work.coefficient(l, n);
  }
}

}  // namespace orvanta
