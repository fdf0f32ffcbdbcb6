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

// The whole matrix, full or half space as `eq` says, in one parallel region.
void cbem_fill_matrix(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> matrix);

// The matrix, and in the same pass the known-value part of the right-hand side added to b
// (nelem entries): the integrals of a source element with a given pressure or normal
// derivative serve its matrix column and its known term alike. b receives what
// add_known_values_to_rhs would add, summed in the same order.
void cbem_fill_matrix_and_known_values(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                       std::span<Complex> matrix, std::span<Complex> b);

}  // namespace orvanta
