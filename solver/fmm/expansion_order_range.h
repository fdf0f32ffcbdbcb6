#pragma once
// The orders that a translation can carry in double precision. A multipole-to-local
// translation between expansions of order p over a distance d uses the spherical Hankel
// functions up to h_2p(kd), which grow like (4p-1)!!/(kd)^(2p+1) as kd falls: small cells
// at a low frequency with a high order overflow the number range, and the expansions turn
// to NaN. Above the limit a higher order adds nothing anyway: at such kd the truncation
// error of the limit's order is far below any accuracy a run asks for.
#include <cstdint>

namespace orvanta {

// The largest order p whose h_2p(kd) stays below 1e300 (about 1e8 below the overflow
// measured on the translation operators). Very large for kd of order 1 and above.
std::int64_t largest_order_in_range(double kd);

}  // namespace orvanta
