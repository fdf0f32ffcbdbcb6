#include "solver/control/fmm_parameters_reader.h"

#include "solver/control/unset_values.h"
#include "textio/stop.h"

namespace orvanta {

void read_fmm_parameters(textio::FreeFormReader& fmm_file, FmmParameters& fmm) {
  fmm = FmmParameters{};
  fmm.max_leaf_elements = fmm.max_level = fmm.expansion_order = fmm.nstk = fmm.max_iterations = unset_integer;
  fmm.ncellmx = fmm.nleafmx = fmm.restart = fmm.field_fmm_flag = fmm.field_expansion_order = unset_integer;
  fmm.tolerance = unset_real;

  fmm_file.read_or_fail({});
  fmm_file.read_or_fail({&fmm.max_leaf_elements, &fmm.max_level, &fmm.expansion_order, &fmm.tolerance,
                         &fmm.nstk, &fmm.max_iterations});
  fmm_file.read_or_fail({&fmm.ncellmx, &fmm.nleafmx, &fmm.restart, &fmm.field_fmm_flag,
                         &fmm.field_expansion_order});

  const bool incomplete = is_unset(fmm.max_leaf_elements) || is_unset(fmm.max_level) ||
                          is_unset(fmm.expansion_order) || is_unset(fmm.tolerance) || is_unset(fmm.nstk) ||
                          is_unset(fmm.max_iterations) || is_unset(fmm.ncellmx) || is_unset(fmm.nleafmx) ||
                          is_unset(fmm.restart) || is_unset(fmm.field_fmm_flag) ||
                          is_unset(fmm.field_expansion_order);
  if (incomplete) textio::stop_run(" Missing value in input.fmm; Check input.fmm file. Program stopped!");
}

}  // namespace orvanta
