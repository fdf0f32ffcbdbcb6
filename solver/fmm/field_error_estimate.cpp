#include "solver/fmm/field_error_estimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "solver/fmm/translation_rule.h"

namespace orvanta {

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();

double box_gap(const Box3& a, const Box3& b) {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double gap = std::max({a.lower[i] - b.upper[i], 0.0, b.lower[i] - a.upper[i]});
    sum += gap * gap;
  }
  return std::sqrt(sum);
}

struct SourceMagnitude {
  double q = 0.0;  // sum of area |q|
  double p = 0.0;  // sum of area |p|
};

// What a source cell's elements can give at a point d or more away: its single layer
// (area |q|) and double layer (area |p|) at the largest their kernels reach there, in the
// value and in the normal derivative:
//   |G| <= 1 / (4 pi d),   |dG/dn| <= (1 + |k| d) / (4 pi d^2),
//   |d2G/dn_x dn_y| <= (|k|^2 d^2 + 4 (1 + |k| d)) / (4 pi d^3).
struct Reach {
  double value = 0.0;
  double derivative = 0.0;
};

Reach reach_at(const SourceMagnitude& m, double k, double d, double weight) {
  if (!(d > 0.0)) return {unbounded, unbounded};
  const double kd = k * d;
  const double g0 = 1.0 / (four_pi * d);
  const double g1 = (1.0 + kd) * g0 / d;
  const double g2 = (kd * kd + 4.0 * (1.0 + kd)) * g0 / (d * d);
  return {weight * (m.q * g0 + m.p * g1), weight * (m.q * g1 + m.p * g2)};
}

// The share of what reaches the points that an expansion misses, in the value and in the
// normal derivative (which misses more, derivative_error_factor).
struct Missed {
  double value = 0.0;
  double derivative = 0.0;
};

Missed operator+(const Missed& a, const Missed& b) { return {a.value + b.value, a.derivative + b.derivative}; }

// Per point, the estimate and what reaches the point through the expansions.
struct Bound {
  double p = 0.0;
  double dpdn = 0.0;
  Reach reach;

  Bound& operator+=(const Bound& b) {
    p += b.p;
    dpdn += b.dpdn;
    reach.value += b.reach.value;
    reach.derivative += b.reach.derivative;
    return *this;
  }
};

// A source that reaches the points unbounded (its vertices touch their box) makes the estimate
// unbounded, however little its expansion misses.
double times(double reach, double missed) { return std::isinf(reach) ? unbounded : reach * missed; }

Bound times(const Reach& r, const Missed& m) {
  return {times(r.value, m.value), times(r.derivative, m.derivative), r};
}

Missed expansion_miss(TranslationRule& rule, ExpansionKind kind, double radius, double distance,
                      std::int64_t order) {
  const double error = rule.estimated_error(radius, distance, order);
  if (!std::isfinite(error)) return {unbounded, unbounded};
  return {error, error * derivative_error_factor(order, radius / distance, kind)};
}

Missed multipole_miss(TranslationRule& rule, double radius, double distance, std::int64_t order) {
  return expansion_miss(rule, ExpansionKind::multipole, radius, distance, order);
}

Missed local_miss(TranslationRule& rule, double radius, double distance, std::int64_t order) {
  return expansion_miss(rule, ExpansionKind::local, radius, distance, order);
}

// A translation's share missed at its target's points, with the nearest its sources come
// to the local expansion's centre as that expansion sees them.
struct TranslationMiss {
  Missed missed;
  double nearest = unbounded;
};

// The re-expansions below a cell lose more of the sources the nearer they come to it; the
// translations into one cell are taken in classes of that distance, each class at its
// nearest, so that the loss is worked out once per class rather than once per
// translation. Taking a source up to 20 % nearer than it lies can only raise its loss: the
// estimate stays a bound. 16 classes reach 1.2^15, some 15 times the nearest; the last one
// is open, every farther source taken at its lower edge.
constexpr double class_ratio = 1.2;
constexpr int distance_classes = 16;

class ErrorEstimate {
 public:
  ErrorEstimate(const BoundaryModel& model, const BoundarySolution& boundary, const FieldTree& tree,
                std::span<const CellExtent> extents, const InteractionPlan& plan, const ExpansionLayout& layout,
                const BurtonMillerEquation& eq)
      : model_(model),
        tree_(tree),
        extents_(extents),
        plan_(plan),
        layout_(layout),
        k_(eq.k),
        image_(eq.contributing_image_plane()),
        sources_(static_cast<std::size_t>(tree.cell_count())) {
    std::vector<SourceMagnitude> elements(static_cast<std::size_t>(model.nelem));
    const std::int64_t nelem = model.nelem;
#pragma omp parallel for schedule(static)
    for (std::int64_t e = 0; e < nelem; ++e) {
      const double area = triangle_area(model.node_xyz[model.element_nodes[e][0]],
                                        model.node_xyz[model.element_nodes[e][1]],
                                        model.node_xyz[model.element_nodes[e][2]]);
      elements[static_cast<std::size_t>(e)] = {area * std::abs(boundary.q[e]), area * std::abs(boundary.p[e])};
    }
    const std::int64_t ncells = tree.cell_count();
#pragma omp parallel for schedule(dynamic, 64)
    for (std::int64_t c = 0; c < ncells; ++c) {
      SourceMagnitude& m = sources_[static_cast<std::size_t>(c)];
      for (const std::int64_t e : tree.elements_of(c)) {
        m.q += elements[static_cast<std::size_t>(e)].q;
        m.p += elements[static_cast<std::size_t>(e)].p;
      }
    }
  }

  FieldErrorBounds bounds() {
    measure_translations();
    std::vector<std::int64_t> leaves;
    for (std::int64_t c = 0; c < tree_.cell_count(); ++c) {
      if (tree_.is_leaf(c) && tree_.cell_point_count[c] > 0 &&
          tree_.cell_level[c] >= first_translated_level) leaves.push_back(c);
    }
    const auto nleaves = static_cast<std::int64_t>(leaves.size());
    FieldErrorBounds out;
    for (std::vector<double>* v : {&out.p, &out.dpdn, &out.reach_p, &out.reach_dpdn}) {
      v->assign(static_cast<std::size_t>(model_.nfield), 0.0);
    }
    on_threads(nleaves, 4, [&](ThreadScratch& scratch, std::int64_t j) {
      const std::int64_t c = leaves[static_cast<std::size_t>(j)];
      const Bound leaf = translated_into(scratch.rule, c, scratch.path);
      for (const std::int64_t i : tree_.points_of(c)) {
        Bound b = leaf;
        b += missed_by_multipoles(scratch.rule, c, model_.field_xyz[i]);
        const auto at = static_cast<std::size_t>(i);
        out.p[at] = b.p;
        out.dpdn[at] = b.dpdn;
        out.reach_p[at] = b.reach.value;
        out.reach_dpdn[at] = b.reach.derivative;
      }
    });
    return out;
  }

 private:
  // The share each translation misses, of its real target and of its image.
  void measure_translations() {
    const std::size_t n = plan_.translations.cells.size();
    real_.assign(n, {});
    image_miss_.assign(image_ ? n : 0, {});
    on_threads(tree_.cell_count(), 16, [&](ThreadScratch& scratch, std::int64_t t) {
      const Point3 centre = tree_.centre(t);
      for (std::int64_t j = plan_.translations.start[t]; j < plan_.translations.start[t + 1]; ++j) {
        const std::int64_t s = plan_.translations.cells[j];
        real_[static_cast<std::size_t>(j)] = translation_miss(scratch.rule, s, t, centre, extents_[t].targets);
        if (image_) {
          image_miss_[static_cast<std::size_t>(j)] = translation_miss(
              scratch.rule, s, t, mirrored(centre, image_->axis), mirrored(extents_[t].targets, image_->axis));
        }
      }
    });
  }

  // What each thread keeps: a rule, which holds the wave factors it has met (only its
  // estimates are used here, not its accuracy), and the path of a leaf.
  struct ThreadScratch {
    TranslationRule rule;
    std::vector<std::int64_t> path;
  };

  // body(scratch, i) for i = 0 .. count - 1, `chunk` at a time on each thread.
  template <typename Body>
  void on_threads(std::int64_t count, int chunk, const Body& body) const {
#pragma omp parallel
    {
      ThreadScratch scratch{TranslationRule(expansion_accuracy(0.0), k_), {}};
#pragma omp for schedule(dynamic, chunk)
      for (std::int64_t i = 0; i < count; ++i) body(scratch, i);
    }
  }

  // The translation of s into the local expansion about `centre` of t's targets (`targets`
  // the box of them, or of their mirror images), judged as the translation rule judges it:
  // the multipole's tail at the points, the local expansion's tail from the sources'
  // vertices, each at the order its level has.
  //
  // But a local expansion does not see the sources where their vertices are: it expands
  // the multipole truncated at the source's order, which gathers terms from the whole
  // sphere about the source's centre. Where the elements surround that centre, the
  // vertices come as near as that sphere and the rule is right; where they sit off it
  // (elements_off_centre), the vertices lie much farther, and the local tail follows the
  // sphere instead, whatever the two orders. Measured with the code's own translations (a
  // sphere of radius 1 in the corners of cells of 3.7 m, multipoles at order 16, local
  // expansions at 11): up to 6e-3 of the normal derivative and 5e-5 of the value, where
  // the vertices give a local tail of 1e-7 and the sphere 3e-3 (before the derivative's
  // factor); a local expansion at the multipole's order misses 3 to 8 times less, still
  // far more than the vertices give. The field plan holds this sphere to the accuracy
  // (translation_rule.h); the estimate counts what it lets through.
  TranslationMiss translation_miss(TranslationRule& rule, std::int64_t s, std::int64_t t, const Point3& centre,
                                   const Box3& targets) const {
    const CellExtent& source = extents_[s];
    const double nearest = distance_to_box(centre, source.vertices);
    const std::int64_t source_order = layout_.order(tree_, s);
    const std::int64_t target_order = layout_.order(tree_, t);
    Missed missed = multipole_miss(rule, source.radius, distance_to_box(tree_.centre(s), targets), source_order) +
                    local_miss(rule, extents_[t].target_radius, nearest, target_order);
    if (elements_off_centre(source, tree_.centre(s))) {
      const double sphere = distance(centre, tree_.centre(s)) - source.radius;
      missed = missed + local_miss(rule, extents_[t].target_radius, sphere, target_order);
    }
    return {missed, nearest};
  }

  // What the translations into leaf c and its ancestors miss at c's points: each its own
  // share, and what the re-expansions from its target down to c lose of it. A cell's local
  // expansion is its parent's re-expanded about its centre at its own order, so where the
  // order falls below that of a level above, what the sources brought beyond it is lost.
  Bound translated_into(TranslationRule& rule, std::int64_t c, std::vector<std::int64_t>& path) const {
    Bound bound;
    const Box3& targets = extents_[c].targets;
    const Box3 image_targets = image_ ? mirrored(targets, image_->axis) : Box3{};
    const double image_weight = image_ ? std::abs(image_->coefficient) : 0.0;
    path.clear();  // c and its ancestors, up to the target
    for (std::int64_t a = c; tree_.cell_level[a] >= first_translated_level; a = tree_.cell_parent[a]) {
      path.push_back(a);
      const std::int64_t first = plan_.translations.start[a];
      const std::int64_t end = plan_.translations.start[a + 1];
      if (first == end) continue;
      LossClasses real_losses(rule, *this, path, nearest_of(real_, first, end));
      LossClasses image_losses(rule, *this, path, image_ ? nearest_of(image_miss_, first, end) : unbounded);
      for (std::int64_t j = first; j < end; ++j) {
        const auto at = static_cast<std::size_t>(j);
        const std::int64_t s = plan_.translations.cells[j];
        const SourceMagnitude& m = sources_[static_cast<std::size_t>(s)];
        const Box3& vertices = extents_[s].vertices;
        bound += times(reach_at(m, k_abs(), box_gap(targets, vertices), 1.0),
                       real_[at].missed + real_losses.at(real_[at].nearest));
        if (image_) {
          bound += times(reach_at(m, k_abs(), box_gap(image_targets, vertices), image_weight),
                         image_miss_[at].missed + image_losses.at(image_miss_[at].nearest));
        }
      }
    }
    return bound;
  }

  static double nearest_of(const std::vector<TranslationMiss>& misses, std::int64_t first, std::int64_t end) {
    double nearest = unbounded;
    for (std::int64_t j = first; j < end; ++j) nearest = std::min(nearest, misses[static_cast<std::size_t>(j)].nearest);
    return nearest;
  }

  // What the re-expansions from the target path.back() down to path.front() lose of sources
  // at a given distance from the target's centre, by classes of that distance.
  class LossClasses {
   public:
    LossClasses(TranslationRule& rule, const ErrorEstimate& estimate, const std::vector<std::int64_t>& path,
                double nearest)
        : rule_(rule), estimate_(estimate), path_(path), nearest_(nearest) {}

    Missed at(double distance) {
      if (path_.size() < 2 || !std::isfinite(nearest_)) return {};
      int k = 0;
      if (distance > nearest_) {
        k = std::min(distance_classes - 1, static_cast<int>(std::log(distance / nearest_) / std::log(class_ratio)));
      }
      if (!known_[static_cast<std::size_t>(k)]) {
        losses_[static_cast<std::size_t>(k)] = lost(nearest_ * std::pow(class_ratio, k));
        known_[static_cast<std::size_t>(k)] = true;
      }
      return losses_[static_cast<std::size_t>(k)];
    }

   private:
    Missed lost(double nearest) const {
      const FieldTree& tree = estimate_.tree_;
      const std::int64_t target = path_.back();
      const Point3 centre = tree.centre(target);
      std::int64_t carried = estimate_.layout_.order(tree, target);
      Missed sum;
      for (auto d = static_cast<std::int64_t>(path_.size()) - 2; d >= 0; --d) {
        const std::int64_t below = path_[static_cast<std::size_t>(d)];
        const std::int64_t order = estimate_.layout_.order(tree, below);
        if (order < carried) {
          sum = sum + local_miss(rule_, estimate_.extents_[below].target_radius,
                                 nearest - distance(tree.centre(below), centre), order);
        }
        carried = std::max(carried, order);
      }
      return sum;
    }

    TranslationRule& rule_;
    const ErrorEstimate& estimate_;
    const std::vector<std::int64_t>& path_;
    double nearest_;
    std::array<Missed, distance_classes> losses_{};
    std::array<bool, distance_classes> known_{};
  };

  // The multipole expansions the plan evaluates at point x of leaf c, and their images.
  Bound missed_by_multipoles(TranslationRule& rule, std::int64_t c, const Point3& x) const {
    Bound bound;
    for (std::int64_t j = plan_.multipole_to_points.start[c]; j < plan_.multipole_to_points.start[c + 1]; ++j) {
      const std::int64_t s = plan_.multipole_to_points.cells[j];
      const Point3 centre = tree_.centre(s);
      if (!reached_by_multipole(plan_.multipole_reach[j], centre, x, plan_.image_plane)) continue;
      bound += missed_at(rule, s, x, 1.0);
      if (image_) bound += missed_at(rule, s, mirrored(x, image_->axis), std::abs(image_->coefficient));
    }
    return bound;
  }

  Bound missed_at(TranslationRule& rule, std::int64_t s, const Point3& x, double weight) const {
    const CellExtent& source = extents_[s];
    const Reach r =
        reach_at(sources_[static_cast<std::size_t>(s)], k_abs(), distance_to_box(x, source.vertices), weight);
    return times(r, multipole_miss(rule, source.radius, distance(x, tree_.centre(s)), layout_.order(tree_, s)));
  }

  double k_abs() const { return std::abs(k_); }

  const BoundaryModel& model_;
  const FieldTree& tree_;
  std::span<const CellExtent> extents_;
  const InteractionPlan& plan_;
  const ExpansionLayout& layout_;
  Complex k_;
  std::optional<SymmetryPlane> image_;
  std::vector<SourceMagnitude> sources_;
  std::vector<TranslationMiss> real_;        // per entry of plan.translations
  std::vector<TranslationMiss> image_miss_;  // the same into the targets' images
};

}  // namespace

FieldErrorBounds estimate_field_fmm_errors(const BoundaryModel& model, const BoundarySolution& boundary,
                                           const FieldTree& tree, std::span<const CellExtent> extents,
                                           const InteractionPlan& plan, const ExpansionLayout& layout,
                                           const BurtonMillerEquation& eq, std::span<const Point3> normals) {
  FieldErrorBounds bounds = ErrorEstimate(model, boundary, tree, extents, plan, layout, eq).bounds();
  for (std::size_t i = 0; i < bounds.dpdn.size(); ++i) {
    if (!has_normal(normals[i])) bounds.dpdn[i] = bounds.reach_dpdn[i] = 0.0;
  }
  return bounds;
}

}  // namespace orvanta
