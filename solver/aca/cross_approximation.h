#pragma once
// Adaptive cross approximation of one admissible block: A(rows, columns) ~ U V^T, built
// from whole rows and columns of the block sampled through fill_block_entries.
//
// The first rank_limit steps take their pivot rows at evenly spaced positions of the row
// cluster, i_k = k m1 / rank_limit (k = 0, 1, ...; rows repeat when m1 < rank_limit), and
// end early when the product of the residual row and column norms falls below an absolute
// 1e-32. A rank fixed that way leaves errors of several per cent in the blocks of larger
// wave numbers (and a repeated row can end the steps before every row was seen), so the
// approximation then goes on by partial pivoting (the next row is the unused row with the
// largest entry of the last residual column) until the newest term is small against the
// whole approximation, |u_k| |v_k| <= tolerance |S_k|_F, or the rank reaches rank_cap.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/aca/block_entries.h"

namespace orvanta {

struct CrossApproximationSettings {
  std::int64_t rank_limit = 10;  // steps taken with the evenly spaced rows (K)
  double tolerance = 1e-4;       // eps of the stopping test of the adaptive steps
  std::int64_t rank_cap = 0;     // largest rank the adaptive steps go to
};

// The factors and the scratch of one approximation; a thread reuses one of these for
// all its blocks, so the vectors only grow.
struct CrossApproximation {
  std::int64_t rank = 0;
  bool converged = false;         // the stopping test held, or the block is exact (false: rank_cap came first)
  std::vector<Complex> u;         // m1 x rank, term l at u[l m1]: the residual columns
  std::vector<Complex> v;         // m2 x rank, term l at v[l m2]: the residual rows over their pivot
  std::vector<std::int64_t> pivot_rows;
  std::vector<std::int64_t> pivot_columns;
  // scratch
  std::vector<Complex> row;
  std::vector<Complex> column;
  std::vector<char> row_used;
  std::vector<char> column_used;
};

void cross_approximate_block(const BlockEntrySource& source, std::span<const std::int64_t> rows,
                             std::span<const std::int64_t> columns, const CrossApproximationSettings& settings,
                             CrossApproximation& result);

// y[p] += sum over terms l of u(p, l) sum_q v(q, l) x[q]; t holds rank values of scratch.
void apply_low_rank(std::int64_t m1, std::int64_t m2, std::int64_t rank, const Complex* u, const Complex* v,
                    std::span<const Complex> x, std::span<Complex> y, std::span<Complex> t);

}  // namespace orvanta
