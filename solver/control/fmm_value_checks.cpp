/*
 * Builds the stop message for a refused input.fmm value and the range checks that lead to it. Each
 * check returns quietly when the value passes; otherwise it passes a rule text to
 * stop_bad_fmm_value, which formats the value (integers with std::to_string, doubles with
 * std::to_chars) and hands the whole line to textio::stop_run through stop_with_value_text. The
 * group checks test their values in a fixed order, so the first bad one is the only one reported.
 */
#include "solver/control/fmm_value_checks.h"

#include <charconv>
#include <string>

#include "textio/stop.h"

namespace orvanta {

namespace {

[[noreturn]] void stop_with_value_text(const char* name, const std::string& value, const char* method,
                                       const char* rule) {
  std::string text(" Error in ");
  text += name;
  text += " (= " + value + ") for the " + method + " (" + rule;
  text += "); Check input.fmm file. Program stopped!";
  textio::stop_run(text);
}

}  // namespace

void stop_bad_fmm_value(const char* name, std::int64_t value, const char* method, const char* rule) {
  stop_with_value_text(name, std::to_string(value), method, rule);
}

void stop_bad_fmm_value(const char* name, double value, const char* method, const char* rule) {
  // The shortest text that reads back as the value, as the user would have typed it.
  char text[32];
  // With no format given, to_chars writes the shortest text that reads back as the same double,
  // and 32 characters are more than any double needs in that form.
  const auto result = std::to_chars(text, text + sizeof text, value);
  stop_with_value_text(name, std::string(text, result.ptr), method, rule);
}

void require_fmm_range(const char* name, std::int64_t value, std::int64_t lowest, std::int64_t highest,
                       const char* method) {
  if (value >= lowest && value <= highest) return;
  // The rule text is chosen by which end is open: restart = 0 against (1, no_upper_bound) reads
  // "must be at least 1", and max_level = 25 against (2, 20) reads "must be from 2 to 20".
  const std::string rule = highest == no_upper_bound ? "must be at least " + std::to_string(lowest)
                           : lowest == no_lower_bound ? "must be at most " + std::to_string(highest)
                                                      : "must be from " + std::to_string(lowest) + " to " +
                                                            std::to_string(highest);
  stop_bad_fmm_value(name, value, method, rule.c_str());
}

void require_room_for_model(const char* name, std::int64_t value, std::int64_t needed, const char* method,
                            const char* structure) {
  // For example, nleafmx = 500 when the model's octree has 812 leaves stops with "must be at least
  // 812 for the octree of this model".
  if (value >= needed) return;
  const std::string rule =
      "must be at least " + std::to_string(needed) + " for the " + structure + " of this model";
  stop_bad_fmm_value(name, value, method, rule.c_str());
}

void check_tree_limits(const FmmParameters& fmm, const char* method) {
  require_fmm_range("max_leaf_elements", fmm.max_leaf_elements, 1, max_leaf_elements_limit, method);
  require_fmm_range("ncellmx", fmm.ncellmx, 1, no_upper_bound, method);
  require_fmm_range("nleafmx", fmm.nleafmx, 1, no_upper_bound, method);
}

void check_octree_depth(const FmmParameters& fmm, const char* method) {
  require_fmm_range("max_level", fmm.max_level, 2, 20, method);
}

void check_gmres_parameters(const FmmParameters& fmm, const char* method) {
  // Written as a negated test so that a NaN tolerance, which fails both comparisons, is refused
  // too.
  if (!(fmm.tolerance > 0.0 && fmm.tolerance < 1.0)) {
    stop_bad_fmm_value("tolerance", fmm.tolerance, method, "must be above 0 and below 1");
  }
  require_fmm_range("max_iterations", fmm.max_iterations, 1, no_upper_bound, method);
  require_fmm_range("restart", fmm.restart, 1, no_upper_bound, method);
}

}  // namespace orvanta
