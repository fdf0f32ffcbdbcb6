#include "solver/control/fmm_parameters_reader.h"

#include <cmath>
#include <limits>

#include "textio/stop.h"

namespace orvanta {

void read_fmm_parameters(textio::FreeFormReader& fmm_file, FmmParameters& fmm) {
  constexpr std::int64_t unset = std::numeric_limits<std::int64_t>::min();
  fmm = FmmParameters{};
  fmm.max_leaf_elements = fmm.max_level = fmm.expansion_order = fmm.nstk = fmm.max_iterations = unset;
  fmm.ncellmx = fmm.nleafmx = fmm.restart = fmm.field_fmm_flag = fmm.field_expansion_order = unset;
  fmm.tolerance = std::numeric_limits<double>::quiet_NaN();

  fmm_file.read_or_fail({});
  fmm_file.read_or_fail({&fmm.max_leaf_elements, &fmm.max_level, &fmm.expansion_order, &fmm.tolerance,
                         &fmm.nstk, &fmm.max_iterations});
  fmm_file.read_or_fail({&fmm.ncellmx, &fmm.nleafmx, &fmm.restart, &fmm.field_fmm_flag,
                         &fmm.field_expansion_order});

  const bool incomplete = fmm.max_leaf_elements == unset || fmm.max_level == unset ||
                          fmm.expansion_order == unset || std::isnan(fmm.tolerance) || fmm.nstk == unset ||
                          fmm.max_iterations == unset || fmm.ncellmx == unset || fmm.nleafmx == unset ||
                          fmm.restart == unset || fmm.field_fmm_flag == unset ||
                          fmm.field_expansion_order == unset;
  if (incomplete) textio::stop_run(" Missing value in input.fmm; Check input.fmm file. Program stopped!");
}

}  // namespace orvanta
