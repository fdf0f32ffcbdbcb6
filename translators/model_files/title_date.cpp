/*
 * Formats a broken-down time as a day-month-year stamp, and fetches the current local time for
 * that formatting.
 */
#include "translators/model_files/title_date.h"

#include <array>
#include <cstdio>

namespace orvanta::translators {

std::string title_date(const std::tm& local_time) {
  static constexpr std::array<const char*, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // A month outside 0..11 falls back to JAN, so the table index stays in range.
  const int month = local_time.tm_mon >= 0 && local_time.tm_mon < 12 ? local_time.tm_mon : 0;
  // Adding 100 before the second modulo keeps the result within 0..99 even for years before 1900.
  // For example, tm_year 124 gives 2024 and then 24.
  const int year = ((local_time.tm_year + 1900) % 100 + 100) % 100;
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%02d-%s-%02d", local_time.tm_mday, months[month], year);
  return text.data();
}

std::string todays_title_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  localtime_r(&now, &local_time);
  return title_date(local_time);
}

}  // namespace orvanta::translators
