#pragma once
// The dense N x N collocation matrix of the conventional solve, column-major with leading
// dimension N (column j holds the influence of element j on every collocation point).
#include <span>
#include <vector>

#include "solver/bem/collocation_entry.h"

namespace orvanta {

// Every element of the model as a source triangle, formed once per solve.
std::vector<SourceTriangle> source_triangles(const BoundaryModel& model);

// Column j of the matrix into `column` (nelem entries); called by one thread.
void fill_collocation_column(const BoundaryModel& model, const BurtonMillerEquation& eq,
                             std::span<const SourceTriangle> triangles, std::int64_t j,
                             std::span<Complex> column);

// Full space: one parallel region, whole columns shared out dynamically one at a time.
void cbem_fill_matrix_full_space(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                 std::span<Complex> matrix);

// Half space: one parallel region per column, its rows shared out dynamically one at a time.
void cbem_fill_matrix_half_space(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                 std::span<Complex> matrix);

}  // namespace orvanta
