#pragma once
#include <array>
#include <complex>
#include <cstdint>

namespace orvanta {

using Complex = std::complex<double>;
using Point3 = std::array<double, 3>;

}  // namespace orvanta
