#include "solver/bem/dense_matrix.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace orvanta {

namespace {

// Most rows that one thread fills of every column before taking the next block.
constexpr std::int64_t max_rows_per_block = 64;

// Rows [first, last) of column j into column[first..last). When `known_sums` is given and
// element j has a known value, its known term at each row i is subtracted from
// known_sums[i - first], from the same integrals as the matrix entry.
void fill_column_rows(const BoundaryModel& model, const BurtonMillerEquation& eq, const SourceTriangle& source,
                      std::int64_t j, std::int64_t first, std::int64_t last, Complex* column, Complex* known_sums) {
  const std::int64_t type = model.bc_type[j];
  const Complex z = model.bc_value[j];
  const CollocationColumn entries(model, eq, source, j, type);
  if (known_sums == nullptr || !has_known_value(type, z)) {
    for (std::int64_t i = first; i < last; ++i) column[i] = entries.entry(i);
    return;
  }
  const std::int64_t as_type = known_value_entry_type(type);
  for (std::int64_t i = first; i < last; ++i) {
    const auto [entry, known_entry] = entries.entries(i, as_type);
    column[i] = entry;
    known_sums[i - first] -= known_entry * z;
  }
}

}  // namespace

std::vector<SourceTriangle> source_triangles(const BoundaryModel& model) {
  std::vector<SourceTriangle> triangles(static_cast<std::size_t>(model.nelem));
  for (std::int64_t e = 0; e < model.nelem; ++e) triangles[e] = source_triangle(model, e);
  return triangles;
}

void fill_collocation_column(const BoundaryModel& model, const BurtonMillerEquation& eq,
                             std::span<const SourceTriangle> triangles, std::int64_t j, std::span<Complex> column) {
  fill_column_rows(model, eq, triangles[j], j, 0, model.nelem, column.data(), nullptr);
}

void cbem_fill_matrix(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> matrix) {
  cbem_fill_matrix_and_known_values(model, eq, matrix, {});
}

void cbem_fill_matrix_and_known_values(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                       std::span<Complex> matrix, std::span<Complex> b) {
  const std::int64_t n = model.nelem;
  if (n <= 0) return;
  const std::vector<SourceTriangle> triangles = source_triangles(model);
  // A thread fills a block of rows of every column in turn: each column is written in runs
  // of contiguous entries, and each entry of b is summed by one thread over the columns in
  // element order, so b does not depend on the thread count. Blocks are shared out
  // dynamically, with enough of them per thread to even out a loaded machine.
  const std::int64_t threads = omp_get_max_threads();
  const std::int64_t rows = std::clamp<std::int64_t>(n / (16 * threads), 1, max_rows_per_block);
  const std::int64_t blocks = (n + rows - 1) / rows;
  const bool with_known = !b.empty();
  // A page of a fresh matrix is shared by the row blocks of several threads, whose first
  // writes would fault it in concurrently; one write per page first makes each page one
  // thread's fault.
  const auto size = static_cast<std::int64_t>(matrix.size());
  constexpr std::int64_t entries_per_page = 4096 / sizeof(Complex);
#pragma omp parallel for schedule(static)
  for (std::int64_t at = 0; at < size; at += entries_per_page) matrix[at] = Complex{};
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t block = 0; block < blocks; ++block) {
    const std::int64_t first = block * rows;
    const std::int64_t last = std::min(n, first + rows);
    std::array<Complex, max_rows_per_block> known_sums{};
    for (std::int64_t j = 0; j < n; ++j) {
      fill_column_rows(model, eq, triangles[j], j, first, last, matrix.data() + j * n,
                       with_known ? known_sums.data() : nullptr);
    }
    if (with_known) {
      for (std::int64_t i = first; i < last; ++i) b[i] += known_sums[i - first];
    }
  }
}

}  // namespace orvanta
