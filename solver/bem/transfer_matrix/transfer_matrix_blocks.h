#pragma once
// The four dense matrices an acoustic transfer matrix is made of, for one frequency:
//   boundary:  Dp p - Dq q = b at the collocation points (nelem x nelem each)
//   field:     pressure radiated to the field points = Fq q - Fp p (nfield x nelem each)
// Column j of Dp is the collocation column of a velocity element j, column j of Dq the
// negated column of a pressure element j, whatever element j's own boundary condition.
// All four are column-major with the row count as leading dimension; the caller sizes them.
#include <span>

#include "solver/bem/collocation_entry.h"
#include "solver/common/boundary_model.h"

namespace orvanta {

// Fills Dp and Dq completely with the rule in force: one parallel region over the columns
// (dynamic, one column per request), the image terms added in a half space.
void atm_fill_boundary_matrices(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> dp,
                                std::span<Complex> dq);

// Fills Fp (integral of dG/dn_y) and Fq (integral of G) at every field point, with no
// Burton-Miller weights: one parallel region over the columns (dynamic, one column per
// request), plus RHCoef times the integrals at the mirrored field point in a half space.
void atm_build_field_matrices(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> fp,
                              std::span<Complex> fq);

}  // namespace orvanta
