#pragma once
// The expansions of the field tree and its upward pass: leaf moments of the boundary layer
// potentials, then multipole-to-multipole shifts from every cell to its parent, level by
// level from the deepest up to level 1 (the root carries no expansion).
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/field_points.h"
#include "solver/common/boundary_model.h"
#include "solver/fmm/field_translations.h"
#include "solver/fmm/field_tree.h"

namespace orvanta {

// One block of (p+1)^2 coefficients per cell of level 1 and deeper, in cell order.
struct FieldExpansions {
  std::int64_t order = 0;
  std::int64_t block = 0;       // (p+1)^2
  std::int64_t first_cell = 0;  // the first cell of level 1
  std::vector<Complex> multipole;
  std::vector<Complex> local;
  std::vector<Complex> image_local;  // about the mirrored centres, half space only

  FieldExpansions(const FieldTree& tree, std::int64_t p, bool with_images);

  std::span<Complex> of(std::vector<Complex>& blocks, std::int64_t c) {
    return std::span(blocks).subspan(static_cast<std::size_t>((c - first_cell) * block),
                                     static_cast<std::size_t>(block));
  }
  std::span<const Complex> of(const std::vector<Complex>& blocks, std::int64_t c) const {
    return std::span(blocks).subspan(static_cast<std::size_t>((c - first_cell) * block),
                                     static_cast<std::size_t>(block));
  }
};

// Multipoles of every cell with elements: for the element e of a leaf with centre x_u, per
// rule point y of the rule in force with weight w = area * rule weight,
//   M_nm += (ik w / 4 pi) (q_e R_nm(y - x_u) - p_e dR_nm(y - x_u)/dn_e),
// then each cell of level 2 and deeper is shifted into its parent. The leaves of a level
// are formed in parallel, and each parent pulls the shifts of its children in cell order,
// so the sums do not depend on the thread count.
void fmm_run_upward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary, const FieldTree& tree,
                               Complex k, const FieldTranslations& translations, FieldExpansions& expansions);

}  // namespace orvanta
