#pragma once
// The solver's refusal of elements given twice: one line per element that repeats an
// earlier one, the last ending in the stop text.
#include <string>
#include <utility>
#include <vector>

namespace orvanta::test {

// The refusal for the 1-based pairs {repeating element, element it repeats}, without the
// final line end.
inline std::string given_twice_refusal(const std::vector<std::pair<int, int>>& repeats) {
  std::string text;
  for (const auto& [repeat, original] : repeats) {
    if (!text.empty()) text += "\n";
    text += " Element " + std::to_string(repeat) + " has the three vertices of element " + std::to_string(original) +
            " (an element given twice)";
  }
  return text + "; Check input.dat file. Program stopped!";
}

}  // namespace orvanta::test
