#pragma once
// Everything one run of the solver owns from the start to the end of the run.
#include <optional>

#include "solver/bem/transfer_matrix/transfer_matrix_file.h"
#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"
#include "solver/control/frequency_list.h"
#include "solver/control/run_files.h"

namespace orvanta {

struct RunContext {
  RunFiles files;
  RunParameters run;
  FmmParameters fmm;
  BoundaryModel model;
  IncidentSources sources;
  FrequencyList frequencies;
  double cpu_start = 0.0;
  std::optional<TransferMatrixFile> atm_file;  // output_ATM_saved.dat, from the first transfer-matrix pass on
};

}  // namespace orvanta
