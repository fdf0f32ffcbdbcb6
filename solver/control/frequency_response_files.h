#pragma once
// output_freq_responses.plt (field maximum and sound power per frequency) and
// output_freq_responses_panels.plt (each panel's share of the largest field pressure).
#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"
#include "solver/common/frequency_state.h"
#include "solver/control/result_tables.h"
#include "solver/control/run_files.h"

namespace orvanta {

// Header at the first frequency; one record at band_low, and a second at band_high when
// the two differ (a band drawn as a step).
void write_response_records(RunFiles& files, const FrequencyState& state, const FrequencyResponse& response);

// Panel contributions Re(p_m conj(panel_p(m, j))) / p_max^2 at the point m of p_max; all
// zero when no field point has a pressure above zero.
void write_panel_records(RunFiles& files, const BoundaryModel& model, const FrequencyState& state,
                         const FrequencyResponse& response, const FieldResults& field);

}  // namespace orvanta
