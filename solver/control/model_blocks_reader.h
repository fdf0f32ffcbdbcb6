#pragma once
// The model blocks of input.dat: nodes, elements with their boundary conditions, field
// points and field cells.
#include "solver/common/boundary_model.h"
#include "textio/free_form_reader.h"

namespace orvanta {

// Reads the blocks into the arrays of `model`, whose counts are set; sizes the arrays.
// Node references are stored 0-based. A record that cannot be read ends the run with the
// reader's report; a node slot left undefined, a reference or panel number out of range
// or a boundary-condition type other than 1..3 stops the run.
void read_model_blocks(textio::FreeFormReader& dat, BoundaryModel& model);

}  // namespace orvanta
