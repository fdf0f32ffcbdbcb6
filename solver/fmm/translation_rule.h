#pragma once
// The one rule by which both octrees decide whether the elements of a source cell reach the
// target points of a target cell through expansions: the source's multipole expansion
// translated into the target's local expansion. Two expansions carry the field on the way,
// and each must converge where it is used, at an order the run can give it:
//  - the multipole side: the source's elements lie within its radius a of its centre, the
//    target points at a distance rho from that centre or more;
//  - the local side: the target points lie within the target's radius of its centre, the
//    source's vertices at a distance rho from that centre or more.
// A side converges when its ratio a / rho stays within the ratio that cells fitting their
// elements reach (cell_extents.h) and its estimated truncation error (truncation_estimate.h)
// falls to the accuracy of the run at an order within the one available. Between cells
// small against the wavelength the static part of the error alone may need more than the
// order available, as between fitting cells at the closest the lists put them: that side
// still converges, at the order available, as long as the wave factor adds little to it.
// Cells large in wavelengths (far field points, distant bodies, long bodies, high
// frequency) fail for their order, and the pair plan (interaction_plan.h) then descends to
// smaller cells. No target point may lie where a source element needs the near-singular
// integration: an expansion formed from the plain rule points cannot stand in for that.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/truncation_estimate.h"

namespace orvanta {

// A side whose wave factor at the order available stays within this is limited by the
// geometry of the lists alone, as it would be between cells small against the wavelength.
inline constexpr double accepted_wave_factor = 1.5;

struct ExpansionSide {
  bool converges = false;
  std::int64_t order = 0;  // what the side needs of its cell's order (when it converges)
  // Failed only because the order available is too low: the order at which it would
  // converge (WaveFactors::largest_estimated_order + 1 when none up to that does).
  bool limited_by_order = false;
  std::int64_t lifting_order = 0;
};

struct PairVerdict {
  bool near_zone = false;  // a target point needs the near-singular integration of a source element
  ExpansionSide multipole;
  ExpansionSide local;

  bool translates() const { return !near_zone && multipole.converges && local.converges; }
};

// A pair that takes two translations, such as a real target and its image: it converges
// where both do, at the higher of their orders.
PairVerdict both(const PairVerdict& a, const PairVerdict& b);

// Where the accuracy is asked at the points, a side passes while its estimate stays within
// this many times the accuracy. The estimate is that of the side's worst point against
// sources all at the worst place their cell allows, and the field at a point gathers many
// pairs whose worst places differ: against the largest value of the field, the errors of
// pulsating spheres inside shells of points and of random models in full and half spaces
// stay below an eighth of the accuracy at this allowance; without it they stay below a
// thirtieth, and a sphere of 20,480 elements in 100,000 points takes a fifth longer.
inline constexpr double worst_case_allowance = 3.0;

// What the accuracy is asked of.
struct RuleDemands {
  // Every side must reach the accuracy within the order available: no side passes at the
  // order available because only its static part falls short (as between fitting cells at
  // the closest the lists put them). The field points take the expansions' values as they
  // are, with no iteration to absorb what an expansion misses.
  bool accuracy_at_points = false;
  // The normal derivative of the field is wanted as well; it converges more slowly.
  bool derivative = false;
};

// Which expansion a side is: the derivative at the targets converges differently.
enum class ExpansionKind { multipole, local };

// How much more of the normal derivative than of the value an expansion of order n with
// convergence ratio q misses, each relative to itself at the worst target.
double derivative_error_factor(std::int64_t n, double q, ExpansionKind kind);

class TranslationRule {
 public:
  // `accuracy` as expansion_accuracy gives it; |k| sets the wave factors.
  TranslationRule(double accuracy, Complex k, RuleDemands demands = {})
      : accuracy_(accuracy), demands_(demands), wave_(std::abs(k)) {}

  // One side: sources (or targets) within `radius` of the centre, the other side at
  // `distance` or more, the order `available`.
  ExpansionSide judge_side(double radius, double distance, std::int64_t available,
                           ExpansionKind kind = ExpansionKind::multipole);

  // The translation of `source` (extent and centre) into `target`, with the orders
  // available to each side's cell. Each side is judged where its points really lie; where
  // the accuracy is asked at the points, the two spheres about the centres that hold the
  // sources and the targets must also lie apart as between fitting cells: a translation
  // between centres closer than that does not converge, however well each side fits.
  // There, too, the local side of a source whose elements sit off its centre
  // (elements_off_centre) takes them as near as that sphere: the local expansion expands
  // the multipole truncated at its order, whose terms gather from the whole sphere, not
  // from where the vertices lie.
  PairVerdict judge(const CellExtent& source, const Point3& source_centre, std::int64_t source_order,
                    const CellExtent& target, const Point3& target_centre, std::int64_t target_order);

  // The translation of `source` into the target's image, the local expansion about the
  // target's centre mirrored in the plane where coordinate `axis` is zero. In a half space
  // it carries the image sources, whose field at the target's points is that of the real
  // ones at the points' mirror images. Where the target's cell reaches across the plane its
  // mirrored centre may lie among the sources, however far the real pair is apart; the
  // spheres about the centres are always held apart here.
  PairVerdict judge_image(const CellExtent& source, const Point3& source_centre, std::int64_t source_order,
                          const CellExtent& target, const Point3& target_centre, std::int64_t target_order,
                          int axis);

  // The estimated truncation error of an expansion of `order` with sources (or targets)
  // within `radius` of its centre and the other side at `distance` or more, relative to
  // the field of the sources at the nearest place (truncation_estimate.h); infinity where
  // it does not converge.
  double estimated_error(double radius, double distance, std::int64_t order);

  // The least distance from the source's centre, between `nearest` and `farthest`, at
  // which its multipole expansion of `order` reaches the accuracy at a point; infinity
  // where it does not at `farthest`.
  double least_multipole_reach(const CellExtent& source, std::int64_t order, double nearest, double farthest);

 private:
  PairVerdict judge_pair(const CellExtent& source, const Point3& source_centre, std::int64_t source_order,
                         const CellExtent& target, const Point3& target_centre, std::int64_t target_order,
                         bool spheres_apart);

  double accuracy_;
  RuleDemands demands_;
  WaveFactors wave_;
};

}  // namespace orvanta
