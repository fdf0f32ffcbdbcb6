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
                             std::span<const SourceTriangle> triangles, std::int64_t j, std::span<Complex> column);

// The whole matrix, full or half space as `eq` says: one parallel region, whole columns
// shared out dynamically one at a time. (A region per column over its rows would give the
// same entries, but N forks and joins cost more than the columns of a small model.)
void cbem_fill_matrix(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> matrix);

}  // namespace orvanta
