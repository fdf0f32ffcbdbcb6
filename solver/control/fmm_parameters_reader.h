#pragma once
// input.fmm: the settings of the iterative solvers and of the field-point FMM.
#include "solver/common/fmm_parameters.h"
#include "textio/free_form_reader.h"

namespace orvanta {

// Reads the three records of input.fmm (a heading, the solver line, the tree line).
// A value that cannot be read ends the run with the reader's report; a value that a
// short statement never reaches stops the run.
void read_fmm_parameters(textio::FreeFormReader& fmm_file, FmmParameters& fmm);

}  // namespace orvanta
