#pragma once
// output_freq_responses.plt (field maximum and sound power per frequency) and
// output_freq_responses_panels.plt (each panel's share of the largest field pressure).
#include <cstdint>
#include <vector>

#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"
#include "solver/common/frequency_state.h"
#include "solver/control/result_tables.h"
#include "solver/control/run_files.h"

namespace orvanta {

// Header at the first frequency; one record at band_low, and a second at band_high when
// the two differ (a band drawn as a step).
void write_response_records(RunFiles& files, const FrequencyState& state, const FrequencyResponse& response);

// The share of each panel j in the pressure p_m at the point m of p_max (0-based, -1 for
// none): Re(p_m conj(panel_p(m, j))) / p_max^2; all zero when no field point has a
// pressure above zero.
std::vector<double> panel_contributions(const FieldResults& field, std::int64_t npanels, std::int64_t p_max_point,
                                        double p_max);

// The panel records of the frequency, with the contributions above.
void write_panel_records(RunFiles& files, const BoundaryModel& model, const FrequencyState& state,
                         const FrequencyResponse& response, const FieldResults& field);

}  // namespace orvanta
