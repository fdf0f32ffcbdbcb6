#include "solver/aca/cross_approximation.h"

#include <algorithm>
#include <cmath>

#include "solver/common/grow.h"

namespace orvanta {
namespace {

double squared_norm(const Complex* a, std::int64_t n) {
  double sum = 0.0;
  for (std::int64_t i = 0; i < n; ++i) sum += std::norm(a[i]);
  return sum;
}

// The position of the largest modulus among the entries not yet used (strictly larger than
// every earlier one, so the first of equal entries wins), or `fallback` when none is
// larger than 0.
std::int64_t largest_unused(const std::vector<Complex>& values, std::int64_t n, const std::vector<char>& used,
                            std::int64_t fallback) {
  double best = 0.0;
  std::int64_t at = fallback;
  for (std::int64_t q = 0; q < n; ++q) {
    const double modulus = std::abs(values[q]);
    if (modulus > best && used[q] == 0) {
      best = modulus;
      at = q;
    }
  }
  return at;
}

void grow_geometrically(std::vector<Complex>& v, std::int64_t n) {
  if (static_cast<std::int64_t>(v.size()) < n) v.resize(std::max(static_cast<std::size_t>(n), 2 * v.size()));
}

class CrossSteps {
 public:
  CrossSteps(const BlockEntrySource& source, std::span<const std::int64_t> rows, std::span<const std::int64_t> columns,
             CrossApproximation& a)
      : source_(source), rows_(rows), columns_(columns), m1_(static_cast<std::int64_t>(rows.size())),
        m2_(static_cast<std::int64_t>(columns.size())), a_(a) {}

  std::int64_t m1() const { return m1_; }
  std::int64_t m2() const { return m2_; }

  // Row i of the block less the terms so far; returns its squared norm.
  double residual_row(std::int64_t i) {
    fill_block_entries(source_, rows_.subspan(i, 1), columns_, {a_.row.data(), static_cast<std::size_t>(m2_)});
    for (std::int64_t l = 0; l < a_.rank; ++l) {
      const Complex f = a_.u[l * m1_ + i];
      const Complex* v = a_.v.data() + l * m2_;
      for (std::int64_t q = 0; q < m2_; ++q) a_.row[q] -= f * v[q];
    }
    return squared_norm(a_.row.data(), m2_);
  }

  double residual_column(std::int64_t j) {
    fill_block_entries(source_, rows_, columns_.subspan(j, 1), {a_.column.data(), static_cast<std::size_t>(m1_)});
    for (std::int64_t l = 0; l < a_.rank; ++l) {
      const Complex f = a_.v[l * m2_ + j];
      const Complex* u = a_.u.data() + l * m1_;
      for (std::int64_t p = 0; p < m1_; ++p) a_.column[p] -= f * u[p];
    }
    return squared_norm(a_.column.data(), m1_);
  }

  // Appends u = residual column, v = residual row * inv; returns |u|^2 |v|^2 and keeps
  // |S|_F^2 of the sum of all terms up to date.
  double add_term(Complex inv) {
    const std::int64_t k = a_.rank;
    // The factors grow with the rank reached, not with the rank the block may go to.
    grow_geometrically(a_.u, (k + 1) * m1_);
    grow_geometrically(a_.v, (k + 1) * m2_);
    Complex* u = a_.u.data() + k * m1_;
    Complex* v = a_.v.data() + k * m2_;
    std::copy_n(a_.column.data(), m1_, u);
    for (std::int64_t q = 0; q < m2_; ++q) v[q] = a_.row[q] * inv;
    Complex cross;
    for (std::int64_t l = 0; l < k; ++l) {
      const Complex* ul = a_.u.data() + l * m1_;
      const Complex* vl = a_.v.data() + l * m2_;
      Complex uu, vv;
      for (std::int64_t p = 0; p < m1_; ++p) uu += std::conj(ul[p]) * u[p];
      for (std::int64_t q = 0; q < m2_; ++q) vv += std::conj(vl[q]) * v[q];
      cross += uu * vv;
    }
    const double term = squared_norm(u, m1_) * squared_norm(v, m2_);
    frobenius_squared_ += 2.0 * cross.real() + term;
    ++a_.rank;
    return term;
  }

  double frobenius_squared() const { return frobenius_squared_; }

 private:
  const BlockEntrySource& source_;
  std::span<const std::int64_t> rows_;
  std::span<const std::int64_t> columns_;
  std::int64_t m1_;
  std::int64_t m2_;
  CrossApproximation& a_;
  double frobenius_squared_ = 0.0;
};

}  // namespace

void cross_approximate_block(const BlockEntrySource& source, std::span<const std::int64_t> rows,
                             std::span<const std::int64_t> columns, const CrossApproximationSettings& settings,
                             CrossApproximation& a) {
  CrossSteps steps(source, rows, columns, a);
  const std::int64_t m1 = steps.m1();
  const std::int64_t m2 = steps.m2();
  const std::int64_t fixed_steps = std::max<std::int64_t>(settings.rank_limit, 0);
  a.rank = 0;
  a.converged = false;
  a.pivot_rows.clear();
  a.pivot_columns.clear();
  grow(a.row, m2);
  grow(a.column, m1);
  a.row_used.assign(static_cast<std::size_t>(m1), 0);
  a.column_used.assign(static_cast<std::size_t>(m2), 0);
  if (m1 == 0 || m2 == 0) {
    a.converged = true;
    return;
  }

  // The evenly spaced rows; each pivot column is the largest of the residual row among
  // the columns not used yet (column 0 when none is larger than 0).
  double last_term = 0.0;
  for (std::int64_t k = 0; k < fixed_steps; ++k) {
    const std::int64_t i = k * m1 / fixed_steps;
    a.pivot_rows.push_back(i);
    a.row_used[i] = 1;
    const double rn = std::sqrt(steps.residual_row(i));
    const std::int64_t j = largest_unused(a.row, m2, a.column_used, 0);
    a.pivot_columns.push_back(j);
    a.column_used[j] = 1;
    const Complex delta = a.row[j];
    const Complex inv = delta == Complex{} ? Complex{} : 1.0 / delta;
    const double cn = std::sqrt(steps.residual_column(j));
    if (rn * cn < 1e-32 && rn != 0.0 && cn != 0.0) break;
    last_term = steps.add_term(inv);
  }

  // Partial pivoting. `column` holds the last residual column throughout.
  const double eps = settings.tolerance;
  const auto small = [&](double term) { return eps >= 0.0 && term <= eps * eps * steps.frobenius_squared(); };
  bool have_term = a.rank > 0;
  if (!have_term) std::fill_n(a.column.begin(), m1, Complex{});
  for (;;) {
    if (have_term && small(last_term)) break;
    if (a.rank >= settings.rank_cap) {
      // Exact all the same once every row or every column has been a pivot.
      const auto unused = [](const std::vector<char>& used, std::int64_t n) {
        return std::find(used.begin(), used.begin() + n, 0) != used.begin() + n;
      };
      a.converged = !unused(a.row_used, m1) || !unused(a.column_used, m2);
      return;
    }
    const std::int64_t i = largest_unused(a.column, m1, a.row_used, -1);
    const std::int64_t next_row =
        i >= 0 ? i : static_cast<std::int64_t>(std::find(a.row_used.begin(), a.row_used.end(), 0) - a.row_used.begin());
    if (next_row >= m1) break;  // every row is represented
    a.pivot_rows.push_back(next_row);
    a.row_used[next_row] = 1;
    steps.residual_row(next_row);
    const std::int64_t j = largest_unused(a.row, m2, a.column_used, -1);
    if (j < 0) continue;  // the row is represented already: try the next one
    a.pivot_columns.push_back(j);
    a.column_used[j] = 1;
    const Complex inv = 1.0 / a.row[j];
    steps.residual_column(j);
    last_term = steps.add_term(inv);
    have_term = true;
  }
  a.converged = true;
}

void apply_low_rank(std::int64_t m1, std::int64_t m2, std::int64_t rank, const Complex* u, const Complex* v,
                    std::span<const Complex> x, std::span<Complex> y, std::span<Complex> t) {
  for (std::int64_t l = 0; l < rank; ++l) {
    const Complex* vl = v + l * m2;
    Complex sum;
    for (std::int64_t q = 0; q < m2; ++q) sum += vl[q] * x[q];
    t[l] = sum;
  }
  for (std::int64_t l = 0; l < rank; ++l) {
    const Complex* ul = u + l * m1;
    const Complex tl = t[l];
    for (std::int64_t p = 0; p < m1; ++p) y[p] += ul[p] * tl;
  }
}

}  // namespace orvanta
