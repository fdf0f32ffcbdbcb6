#pragma once
// The values of input.fmm.
#include <cstdint>

namespace orvanta {

struct FmmParameters {
  std::int64_t max_leaf_elements = 0;
  std::int64_t max_level = 0;
  std::int64_t expansion_order = 0;
  double tolerance = 0.0;
  std::int64_t nstk = 0;
  std::int64_t max_iterations = 0;
  std::int64_t ncellmx = 0;
  std::int64_t nleafmx = 0;
  std::int64_t restart = 0;  // lowered in place by the GMRES driver, for the rest of the run
  std::int64_t field_fmm_flag = 0;
  std::int64_t field_expansion_order = 0;
};

}  // namespace orvanta
