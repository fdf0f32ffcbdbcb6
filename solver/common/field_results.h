#pragma once
// The field-point results of one frequency.
#include <cstdint>
#include <vector>

#include "solver/common/geometry_types.h"

namespace orvanta {

struct FieldResults {
  std::int64_t nfield = 0;
  std::int64_t npanels = 1;
  std::vector<Complex> field_p;       // total pressure
  std::vector<Complex> field_v;       // normal velocity along the field-point normal
  std::vector<Complex> field_p_scat;  // boundary-integral part of field_p (0 without incident field)
  std::vector<Complex> field_v_scat;  // boundary-integral part of field_v
  std::vector<Complex> panel_p;       // nfield x npanels, column-major: point i, panel j at i + nfield * j

  FieldResults() = default;
  FieldResults(std::int64_t nfield_, std::int64_t npanels_) { reset(nfield_, npanels_); }

  // Sizes every array for the counts (negative counts give empty arrays) and zeroes it.
  void reset(std::int64_t nfield_, std::int64_t npanels_) {
    nfield = nfield_ > 0 ? nfield_ : 0;
    npanels = npanels_ > 0 ? npanels_ : 0;
    const auto n = static_cast<std::size_t>(nfield);
    field_p.assign(n, Complex{});
    field_v.assign(n, Complex{});
    field_p_scat.assign(n, Complex{});
    field_v_scat.assign(n, Complex{});
    panel_p.assign(n * static_cast<std::size_t>(npanels), Complex{});
  }

  // Pressure at point i (0-based) from the elements of panel j (0-based).
  Complex& panel(std::int64_t i, std::int64_t j) { return panel_p[static_cast<std::size_t>(i + nfield * j)]; }
  const Complex& panel(std::int64_t i, std::int64_t j) const {
    return panel_p[static_cast<std::size_t>(i + nfield * j)];
  }
};

}  // namespace orvanta
