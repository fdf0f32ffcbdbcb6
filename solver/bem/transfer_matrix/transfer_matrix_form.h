#pragma once
// The job that forms the acoustic transfer matrix T (nfield x nelem) of a frequency: the
// map from the given boundary values (radiation) or from the right-hand side of the
// incident field (scattering) to the pressures at the field points. It computes the field
// results of the frequency with T and hands T to output_ATM_saved.dat, which writes it
// with the results of the frequency.
#include <cstdint>

#include "solver/bem/transfer_matrix/transfer_matrix_file.h"
#include "solver/bem/transfer_matrix/transfer_matrix_job.h"

namespace orvanta {

// One frequency (see transfer_matrix_job.h for how the frequency loop calls it). T is
// left held by `file` (atm_file_write_held_block writes it). Stops the run for boundary
// conditions no case covers, for too little memory and for a singular boundary matrix.
void atm_compute_and_store(const AtmJob& job, TransferMatrixFile& file);

// Bytes the job takes at its peak: three nelem x nelem boundary matrices, or one with the
// two nfield x nelem field matrices, and the pivots.
std::uint64_t atm_peak_bytes(std::int64_t nelem, std::int64_t nfield);

}  // namespace orvanta
