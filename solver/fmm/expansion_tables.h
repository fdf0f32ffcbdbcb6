#pragma once
// The recurrence factors that the rotation and coaxial translation read, built once per
// pass for a table order T and only read by the translations. Indices m and n run over
// -(2T+1)..2T+1; entry (m, n) at (m + 2T+1) + (n + 2T+1)(4T+3), m running fastest.
#include <cstdint>
#include <vector>

namespace orvanta {

struct ExpansionTables {
  std::int64_t order = -1;             // T
  std::vector<double> recurrence_b;    // (4T+3)^2
  std::vector<double> recurrence_a;    // (4T+3)^2

  // b(m, n) = sgn(m) sqrt((n-m-1)(n-m) / ((2n-1)(2n+1))) for |m| <= n, else 0 (sgn(0) = +1).
  double b(std::int64_t m, std::int64_t n) const { return recurrence_b[position(m, n)]; }
  // a(m, n) = sqrt((n+|m|+1)(n-|m|+1) / ((2n+1)(2n+3))) for |m| <= n, else 0.
  double a(std::int64_t m, std::int64_t n) const { return recurrence_a[position(m, n)]; }

  // True when the tables serve translations between orders up to `p`.
  bool covers(std::int64_t p) const { return p <= order; }

 private:
  std::size_t position(std::int64_t m, std::int64_t n) const {
    const std::int64_t half = 2 * order + 1;
    return static_cast<std::size_t>((m + half) + (n + half) * (2 * half + 1));
  }
};

// Tables for order T (T >= 0). A pass builds them for the largest order it translates,
// which may exceed the expansion order of input.fmm when a level's order is raised. An
// order whose tables no memory could hold throws std::bad_alloc.
ExpansionTables build_expansion_tables(std::int64_t order);

}  // namespace orvanta
