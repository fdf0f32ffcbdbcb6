#pragma once
// The two passes both octrees share, over the expansions of an ExpansionLayout:
//  - upward: every cell's multipole expansion from its children's, level by level from
//    the deepest, once the cells without children hold the moments of their elements;
//  - downward: every cell with target points gets the local expansion of its far field,
//    its parent's local expansion re-expanded about its centre (level 3 and deeper) plus
//    the translations of the pair plan, level by level from 2.
// In a half space each cell has a second local expansion, about the mirror image of its
// centre, that carries the image part. Each level's cells are independent and run in
// parallel, and every sum runs in a fixed order, whatever the thread count.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/level_orders.h"
#include "solver/fmm/octree.h"
#include "solver/fmm/plan_translations.h"

namespace orvanta {

struct Expansions {
  std::vector<Complex> multipole;
  std::vector<Complex> local;
  std::vector<Complex> image_local;  // half space only

  Expansions(const ExpansionLayout& layout, bool half_space);

  // What the constructor allocates, for the memory counts made before it runs.
  static std::uint64_t bytes(const ExpansionLayout& layout, bool half_space);
};

// The multipoles of the cells with children from those of their children, up to the
// layout's coarsest source level (the cells without children must hold their moments).
void shift_multipoles_to_parents(const Octree& tree, const ExpansionLayout& layout,
                                 const PlanTranslations& translations, std::vector<Complex>& multipole);

// Clears the local expansions and gathers them for every cell with target points.
void gather_local_expansions(const Octree& tree, const TargetRuns& targets, const ExpansionLayout& layout,
                             const PlanTranslations& translations, const InteractionPlan& plan,
                             Expansions& expansions);

}  // namespace orvanta
