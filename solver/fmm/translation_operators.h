#pragma once
// The three translations between cells of the octree. Each turns the source expansion into
// the frame whose z axis points along the translation vector, shifts it along that axis,
// turns it back and ADDS the result to the target's coefficients (O(p^3) operations):
//  - multipole to multipole (child to parent), vector source centre - target centre,
//    regular radial functions; the parent then also represents the child's sources;
//  - multipole to local (between cells that do not touch), vector target centre - source
//    centre, radial functions h_n = j_n + i y_n of the first kind;
//  - local to local (parent to child), vector target centre - source centre, regular
//    radial functions.
// The orders of source and target may differ in either direction; tables built for a
// smaller order than the larger of the two are replaced by tables of that order.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"
#include "solver/fmm/expansion_tables.h"

namespace orvanta {

struct SourceExpansion {
  std::int64_t order = 0;                   // ps
  std::span<const Complex> coefficients;    // (ps+1)^2
  Point3 centre{};
};

struct TargetExpansion {
  std::int64_t order = 0;            // pt
  std::span<Complex> coefficients;   // (pt+1)^2, the result is added
  Point3 centre{};
};

void fmm_translate_multipole_to_multipole(const TargetExpansion& target, const SourceExpansion& source, Complex k,
                                          const ExpansionTables& tables);

void fmm_translate_multipole_to_local(const TargetExpansion& target, const SourceExpansion& source, Complex k,
                                      const ExpansionTables& tables);

void fmm_translate_local_to_local(const TargetExpansion& target, const SourceExpansion& source, Complex k,
                                  const ExpansionTables& tables);

}  // namespace orvanta
