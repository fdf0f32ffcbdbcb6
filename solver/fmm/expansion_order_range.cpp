#include "solver/fmm/expansion_order_range.h"

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// ln of the small-argument size of h_n(x), (2n-1)!!/x^(n+1), with (2n-1)!! = (2n)!/(2^n n!);
// it bounds |h_n(x)| from above up to x of about n.
double log_hankel_size(std::int64_t n, double x) {
  const auto m = static_cast<double>(n);
  return std::lgamma(2.0 * m + 1.0) - m * std::log(2.0) - std::lgamma(m + 1.0) - (m + 1.0) * std::log(x);
}

}  // namespace

std::int64_t largest_order_in_range(double kd) {
  constexpr std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();
  if (!(kd > 0.0)) return 0;
  if (!std::isfinite(kd)) return unbounded;
  const double limit = std::log(1e300);
  // Beyond order 1000 no model is solved; the search stops there.
  std::int64_t p = 0;
  while (p < 1000 && log_hankel_size(2 * (p + 1), kd) <= limit) ++p;
  return p == 1000 ? unbounded : p;
}

}  // namespace orvanta
