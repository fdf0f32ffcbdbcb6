#pragma once
// The job that applies stored transfer matrices: the k-th frequency of the run takes the
// k-th block of output_ATM_saved.dat and multiplies it with the given boundary values
// (radiation) or the right-hand side of the incident field (scattering); no boundary
// matrix is formed.
#include <cstdint>

#include "solver/bem/transfer_matrix/transfer_matrix_file.h"
#include "solver/bem/transfer_matrix/transfer_matrix_job.h"

namespace orvanta {

// One frequency (see transfer_matrix_job.h for how the frequency loop calls it). Opens
// the file at the first call of the run. Stops the run when the file is missing, when its
// size record differs from the model, when the stored frequency differs from the run's at
// the stored precision, and for boundary conditions no case covers.
void atm_retrieve_and_apply(const AtmJob& job, TransferMatrixFile& file);

// The stored frequency against the run's, both written as the file writes it (E12.4):
// different texts stop the run with a message naming both.
void atm_check_stored_frequency(const StoredFrequency& stored, std::int64_t ifreq, double freq);

}  // namespace orvanta
