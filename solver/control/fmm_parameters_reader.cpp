#include "solver/control/fmm_parameters_reader.h"

#include "textio/stop.h"

namespace orvanta {

namespace {

// One statement that must give every item a value: a null value or a slash leaves one
// unset, and no marker can tell an unset integer from any value of the file.
void read_every_value(textio::FreeFormReader& fmm_file, std::initializer_list<textio::ReadItem> items) {
  fmm_file.read_or_fail(items);
  if (fmm_file.values_read() < static_cast<std::int64_t>(items.size())) {
    textio::stop_run(" Missing value in input.fmm; Check input.fmm file. Program stopped!");
  }
}

}  // namespace

void read_fmm_parameters(textio::FreeFormReader& fmm_file, FmmParameters& fmm) {
  fmm = FmmParameters{};
  fmm_file.read_or_fail({});
  read_every_value(fmm_file, {&fmm.max_leaf_elements, &fmm.max_level, &fmm.expansion_order, &fmm.tolerance,
                              &fmm.nstk, &fmm.max_iterations});
  read_every_value(fmm_file, {&fmm.ncellmx, &fmm.nleafmx, &fmm.restart, &fmm.field_fmm_flag,
                              &fmm.field_expansion_order});
}

}  // namespace orvanta
