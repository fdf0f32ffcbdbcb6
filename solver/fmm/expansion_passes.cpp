/*
 * Allocates the expansion arrays and runs the upward and downward translation passes over the
 * octree. The upward pass walks the levels from the deepest one up, adding each child's multipole
 * into its parent's block through the child's to_parent operator. The downward pass clears every
 * local expansion, then, level by level, adds each target cell's re-expanded parent local and its
 * plan partners' translated multipoles. A level reads blocks written by the level before, so each
 * parallel region closes before the next level starts.
 */
#include "solver/fmm/expansion_passes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvanta {

namespace {

// The length of each array: multipoles, local expansions, and in a half space the local
// expansions about the mirrored centres.
std::array<std::size_t, 3> expansion_array_lengths(const ExpansionLayout& layout, bool half_space) {
  const auto length = static_cast<std::size_t>(layout.length);
  // A zero-length image array marks a full space; gather_cell tests its emptiness to decide
  // whether to fill image blocks.
  return {length, length, half_space ? length : 0};
}

}  // namespace

Expansions::Expansions(const ExpansionLayout& layout, bool half_space) {
  const std::array<std::size_t, 3> lengths = expansion_array_lengths(layout, half_space);
  multipole.resize(lengths[0]);
  local.resize(lengths[1]);
  image_local.resize(lengths[2]);
}

std::uint64_t Expansions::bytes(const ExpansionLayout& layout, bool half_space) {
  // Same lengths as the constructor, so the estimate matches what is allocated.
  const std::array<std::size_t, 3> lengths = expansion_array_lengths(layout, half_space);
  return (lengths[0] + lengths[1] + lengths[2]) * sizeof(Complex);
}

void shift_multipoles_to_parents(const Octree& tree, const ExpansionLayout& layout,
                                 const PlanTranslations& translations, std::vector<Complex>& multipole) {
  const std::span<Complex> data(multipole);
  // The cells of `level` are the parents here, so level 0 is never written, and levels above the
  // first source level are left as they are.
  for (std::int64_t level = tree.nlevels - 1; level >= std::max<std::int64_t>(1, layout.first_source_level);
       --level) {
    const std::int64_t first = tree.level_start[level];
    const std::int64_t end = tree.level_start[level + 1];
#pragma omp parallel
    {
      // One scratch per thread per level, sized for the layout's largest order.
      TranslationScratch scratch(layout.max_order);
#pragma omp for schedule(dynamic, 1)
      // Each parent block is written by one thread only, and its children are added in child
      // order, so the sums do not depend on the thread count.
      for (std::int64_t parent = first; parent < end; ++parent) {
        const std::span<Complex> target = expansion_block(data, layout, tree, parent);
        for (std::int64_t child = tree.first_child(parent); child < tree.child_end(parent); ++child) {
          const TranslationOperator* op = translations.to_parent[child];
          // A child without an operator adds nothing to its parent.
          if (op == nullptr) continue;
          apply_translation(*op, expansion_block(std::span<const Complex>(multipole), layout, tree, child), target,
                            scratch);
        }
      }
    }
  }
}

namespace {

// The local expansions of one cell: its parent's re-expanded and every partner of its
// plan translated, into the direct block and, in a half space, the image block about the
// mirrored centre.
void gather_cell(const Octree& tree, const ExpansionLayout& layout, const PlanTranslations& op,
                 const InteractionPlan& plan, Expansions& expansions, std::int64_t t, TranslationScratch& scratch) {
  const bool half_space = !expansions.image_local.empty();
  const std::span<Complex> local = expansion_block(std::span<Complex>(expansions.local), layout, tree, t);
  const std::span<Complex> image_local =
      half_space ? expansion_block(std::span<Complex>(expansions.image_local), layout, tree, t) : std::span<Complex>{};
  // Cells without a parent operator get only their partners' translations; the image parent
  // operator is applied under the same test.
  if (op.from_parent[t] != nullptr) {
    const std::int64_t parent = tree.cell_parent[t];
    apply_translation(*op.from_parent[t],
                      expansion_block(std::span<const Complex>(expansions.local), layout, tree, parent), local,
                      scratch);
    if (half_space) {
      apply_translation(*op.image_from_parent[t],
                        expansion_block(std::span<const Complex>(expansions.image_local), layout, tree, parent),
                        image_local, scratch);
    }
  }
  // Entries start[t]..start[t+1]-1 pair partner cells with operators partner[k]; one multipole
  // feeds both the direct and the image translation.
  for (std::int64_t k = plan.translations.start[t]; k < plan.translations.start[t + 1]; ++k) {
    const std::span<const Complex> multipole =
        expansion_block(std::span<const Complex>(expansions.multipole), layout, tree, plan.translations.cells[k]);
    apply_translation(*op.partner[k], multipole, local, scratch);
    if (half_space) apply_translation(*op.image_partner[k], multipole, image_local, scratch);
  }
}

}  // namespace

void gather_local_expansions(const Octree& tree, const TargetRuns& targets, const ExpansionLayout& layout,
                             const PlanTranslations& translations, const InteractionPlan& plan,
                             Expansions& expansions) {
  // Translations add into their targets, so every block must start at zero.
  std::fill(expansions.local.begin(), expansions.local.end(), Complex{});
  std::fill(expansions.image_local.begin(), expansions.image_local.end(), Complex{});
  for (std::int64_t level = std::max(first_translated_level, layout.first_target_level); level <= tree.nlevels; ++level) {
    const std::int64_t first = tree.level_start[level];
    const std::int64_t end = tree.level_start[level + 1];
#pragma omp parallel
    {
      TranslationScratch scratch(layout.max_order);
#pragma omp for schedule(dynamic, 1)
      for (std::int64_t t = first; t < end; ++t) {
        // Cells with no target points are skipped, and their local blocks stay zero.
        if (targets.count[t] > 0) gather_cell(tree, layout, translations, plan, expansions, t, scratch);
      }
    }
  }
}

}  // namespace orvanta
