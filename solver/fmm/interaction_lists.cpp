#include "solver/fmm/interaction_lists.h"

#include "solver/common/checked_count.h"
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace orvanta {

namespace {

bool contains(const std::vector<std::int64_t>& list, std::int64_t c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

// The work lists of one target cell; reused from target to target.
struct TargetLists {
  std::vector<std::int64_t> near;
  std::array<std::vector<std::int64_t>, 6> directional;  // +z, -z, +y, -y, +x, -x
  std::vector<std::int64_t> fine;
  std::vector<std::int64_t> coarse;
  std::vector<std::int64_t> ancestors;

  void clear() {
    near.clear();
    for (auto& list : directional) list.clear();
    fine.clear();
    coarse.clear();
    ancestors.clear();
  }
};

class ListBuilder {
 public:
  explicit ListBuilder(const SolveTree& tree) : tree_(tree) {}

  // The lists of target T.
  const TargetLists& collect(std::int64_t target) {
    lists_.clear();
    m_ = tree_.cell_level[target];
    t_ = tree_.coordinates(target);
    leaf_target_ = tree_.is_leaf(target);
    const std::int64_t parent_level = m_ - 1;
    const CellCoordinates p = tree_.coordinates(tree_.cell_parent[target]);
    const std::int64_t Lp = cells_per_side(parent_level);
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
          const CellCoordinates q{p[0] + dx, p[1] + dy, p[2] + dz};
          if (std::ranges::any_of(q, [Lp](std::int64_t v) { return v < 0 || v >= Lp; })) continue;
          const std::int64_t code = cell_code(q, parent_level);
          const std::int64_t c = tree_.find_cell(parent_level, code);
          if (c >= 0) {
            classify(c);
          } else {
            visit_empty_position(q);
          }
        }
      }
    }
    for (const std::int64_t a : lists_.ancestors) {
      if (!contains(lists_.near, a) && is_separated(a)) lists_.coarse.push_back(a);
    }
    return lists_;
  }

 private:
  // Offsets of the position x of level d against the target, in units of the finer of
  // the two levels; o is the coarser one's side in those units.
  CellCoordinates offsets(const CellCoordinates& x, std::int64_t d, std::int64_t& o) const {
    o = std::int64_t{1} << std::abs(d - m_);
    if (d > m_) return {x[0] - o * t_[0], x[1] - o * t_[1], x[2] - o * t_[2]};
    return {t_[0] - o * x[0], t_[1] - o * x[1], t_[2] - o * x[2]};
  }

  // Offsets of a position that neither touches nor overlaps the target.
  static bool apart(const CellCoordinates& v, std::int64_t o) {
    return std::ranges::any_of(v, [o](std::int64_t x) { return x < -1 || x > o; });
  }

  bool is_separated(std::int64_t c) const {
    std::int64_t o = 0;
    const CellCoordinates v = offsets(tree_.coordinates(c), tree_.cell_level[c], o);
    return apart(v, o);
  }

  void classify(std::int64_t c) {
    const std::int64_t d = tree_.cell_level[c];
    std::int64_t o = 0;
    const CellCoordinates v = offsets(tree_.coordinates(c), d, o);
    const bool separated = apart(v, o);
    const bool big = tree_.is_big(c);
    if (big && d == m_ - 1 && separated) {
      lists_.directional[0].push_back(c);
    } else if (d == m_ && separated) {
      lists_.directional[direction(v)].push_back(c);
    } else if (d > m_ && separated && leaf_target_) {
      lists_.fine.push_back(c);
    } else if (!big && separated && d >= 2 && d < m_) {
      lists_.coarse.push_back(c);
    } else if (!separated && leaf_target_ && d >= 2 && !(big && d != tree_.nlevels)) {
      lists_.near.push_back(c);
    } else if (leaf_target_ || d < m_) {
      const std::int64_t first = tree_.cell_first_child[c];
      for (std::int64_t child = first; child < first + tree_.cell_child_count[c]; ++child) classify(child);
    }
  }

  // A same-level partner at least two cells away: +z, -z, +y, -y, +x, then -x.
  static int direction(const CellCoordinates& v) {
    if (v[2] < -1) return 0;
    if (v[2] > 1) return 1;
    if (v[1] < -1) return 2;
    if (v[1] > 1) return 3;
    if (v[0] < -1) return 4;
    return 5;
  }

  // A position q of the parent's level without a cell: its nearest existing ancestor
  // holds its elements. That ancestor stands in for it only when it is a leaf of level 2
  // or deeper; a coarser cell's elements are reached through its existing children.
  void visit_empty_position(const CellCoordinates& q) {
    std::int64_t o = 0;
    const CellCoordinates v = offsets(q, m_ - 1, o);
    const bool touching = !apart(v, o);
    if (touching && !leaf_target_) return;
    std::vector<std::int64_t>& list = touching ? lists_.near : lists_.ancestors;
    CellCoordinates at = q;
    std::int64_t level = m_ - 1;
    std::int64_t ancestor = -1;
    while (ancestor < 0) {
      at = parent_coordinates(at);
      --level;
      ancestor = tree_.find_cell(level, cell_code(at, level));
    }
    if (level >= 2 && !tree_.is_big(ancestor) && !contains(list, ancestor)) list.push_back(ancestor);
  }

  const SolveTree& tree_;
  TargetLists lists_;
  std::int64_t m_ = 0;
  CellCoordinates t_{};
  bool leaf_target_ = false;
};

void append(CellLists& lists, const std::vector<std::int64_t>& cells) {
  lists.cells.insert(lists.cells.end(), cells.begin(), cells.end());
  lists.start.push_back(static_cast<std::int64_t>(lists.cells.size()));
}

}  // namespace

void build_interaction_lists(SolveTree& tree) {
  InteractionLists& out = tree.lists;
  for (CellLists* lists : {&out.near, &out.interaction, &out.fine, &out.coarse}) {
    lists->cells.clear();
    lists->start.assign(1, 0);
  }
  ListBuilder builder(tree);
  const std::vector<std::int64_t> none;
  std::vector<std::int64_t> interaction;
  for (std::int64_t c = 0; c < tree.cell_count(); ++c) {
    if (tree.cell_level[c] < 2) {
      for (CellLists* lists : {&out.near, &out.interaction, &out.fine, &out.coarse}) append(*lists, none);
      continue;
    }
    const TargetLists& lists = builder.collect(c);
    interaction.clear();
    for (const auto& d : lists.directional) interaction.insert(interaction.end(), d.begin(), d.end());
    append(out.near, lists.near);
    append(out.interaction, interaction);
    append(out.fine, lists.fine);
    append(out.coarse, lists.coarse);
  }
}

PlanCandidates solve_plan_candidates(const SolveTree& tree, std::int64_t expansion_order) {
  // Beyond the 64-bit range the limit only means "always direct".
  const std::int64_t direct_limit = saturating_product(tree.max_leaf_elements, expansion_order);
  return [&tree, direct_limit](std::int64_t t, std::vector<PlanCandidate>& out) {
    const std::int64_t level = tree.cell_level[t];
    const auto partner = [&](std::int64_t s, std::int64_t judged_level) {
      const bool judged =
          tree.cell_level[s] == judged_level && saturating_product(tree.count(t), tree.count(s)) > direct_limit;
      out.push_back({s, !judged});
    };
    for (const std::int64_t s : tree.lists.near.of(t)) out.push_back({s, true});
    for (const std::int64_t s : tree.lists.interaction.of(t)) out.push_back({s, false});
    for (const std::int64_t s : tree.lists.fine.of(t)) partner(s, level + 1);
    for (const std::int64_t s : tree.lists.coarse.of(t)) partner(s, level - 1);
  };
}

}  // namespace orvanta
