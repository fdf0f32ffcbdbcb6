#pragma once
// What the order of input.fmm cost a pair plan, in the user's words: once per frequency,
// when pairs failed for their order alone (cells too large in wavelengths for it), the
// console and output.log say how many went to smaller cells, how much is summed directly
// and which value of input.fmm would translate them.
#include <cstdint>
#include <string>
#include <string_view>

#include "solver/fmm/interaction_plan.h"

namespace orvanta {

struct OrderSetting {
  std::string_view name;      // "expansion_order" or "field_expansion_order"
  std::int64_t value = 0;     // as input.fmm gives it
  std::int64_t highest = 0;   // the highest input.fmm accepts
};

// The note for `report`, empty when no pair failed for its order. `direct_share` is the
// share of the work that the order sent to the direct sums, `direct_what` what it is a
// share of ("the matrix", "the element-point pairs").
std::string order_cap_note(const PlanReport& report, const OrderSetting& setting, double direct_share,
                           std::string_view direct_what);

// Writes the note, when there is one, to the console and output.log.
void report_order_cap(const PlanReport& report, const OrderSetting& setting, double direct_share,
                      std::string_view direct_what);

// A share as a percentage with two significant digits, e.g. "0.52 %" or "37 %".
std::string percentage(double share);

}  // namespace orvanta
