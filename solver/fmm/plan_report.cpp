/*
 * Builds the order-cap note from a PlanReport, with percentage formatting the share it quotes, and
 * sends the note to the message channels only when it is not empty.
 */
#include "solver/fmm/plan_report.h"

#include <cmath>
#include <cstdio>

#include "textio/messages.h"

namespace orvanta {

std::string percentage(double share) {
  const double percent = 100.0 * share;
  char text[32];
  // Each cut-off sits just below the point where rounding would add a digit: 9.96 under "%.1f"
  // would print "10.0", so it takes "%.0f" and prints "10 %". A share of 0.0052 gives 0.52, which
  // "%.2g" prints as "0.52 %".
  if (percent >= 9.95) {
    std::snprintf(text, sizeof text, "%.0f %%", percent);
  } else if (percent >= 0.995) {
    std::snprintf(text, sizeof text, "%.1f %%", percent);
  } else {
    std::snprintf(text, sizeof text, "%.2g %%", percent);
  }
  return text;
}

std::string order_cap_note(const PlanReport& report, const OrderSetting& setting, double direct_share,
                           std::string_view direct_what) {
  // An empty string means no translation descended for its order, and report_order_cap then writes
  // nothing.
  if (report.descended_for_order == 0) return {};
  std::string note = " Note: " + std::string(setting.name) + " " + std::to_string(setting.value) +
                     " of input.fmm is too low for the largest cells at this frequency: " +
                     std::to_string(report.descended_for_order) + " of their translations went to smaller cells";
  if (report.direct_entries_for_order > 0) {
    note += ", adding " + percentage(direct_share) + " of " + std::string(direct_what) + " to the direct sums";
  }
  if (report.point_evaluations > 0) {
    note += " and " + std::to_string(report.point_evaluations) + " multipole expansions are evaluated at single points";
  }
  // A value is suggested only when input.fmm accepts it; otherwise the note names the highest
  // accepted value.
  if (report.lifting_order <= setting.highest) {
    note += "; " + std::string(setting.name) + " " + std::to_string(report.lifting_order) + " would translate them.";
  } else {
    note += "; even the highest " + std::string(setting.name) + " (" + std::to_string(setting.highest) +
            ") would not translate them all.";
  }
  return note;
}

void report_order_cap(const PlanReport& report, const OrderSetting& setting, double direct_share,
                      std::string_view direct_what) {
  const std::string note = order_cap_note(report, setting, direct_share, direct_what);
  if (!note.empty()) textio::message(note);
}

}  // namespace orvanta
