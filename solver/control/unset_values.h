#pragma once
// Markers for values that no read statement has reached yet: a short record leaves the
// rest of its list as it was, so the readers preset each item and check it afterwards.
#include <cmath>
#include <cstdint>
#include <limits>

#include "solver/common/geometry_types.h"

namespace orvanta {

inline constexpr std::int64_t unset_integer = std::numeric_limits<std::int64_t>::min();
inline constexpr double unset_real = std::numeric_limits<double>::quiet_NaN();

inline bool is_unset(std::int64_t value) { return value == unset_integer; }
inline bool is_unset(double value) { return std::isnan(value); }
inline bool is_unset(const Complex& value) { return std::isnan(value.real()) || std::isnan(value.imag()); }
inline bool is_unset(const Point3& p) { return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]); }

inline Point3 unset_point() { return {unset_real, unset_real, unset_real}; }

}  // namespace orvanta
