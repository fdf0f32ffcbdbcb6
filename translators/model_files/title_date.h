#pragma once
// The date stamp in the title line of a translated input.dat, e.g. "05-MAR-24".
#include <ctime>
#include <string>

namespace orvanta::translators {

// Day, month as three upper-case letters and the year's last two digits, from a
// broken-down local time.
std::string title_date(const std::tm& local_time);

// The stamp of today's local date.
std::string todays_title_date();

}  // namespace orvanta::translators
