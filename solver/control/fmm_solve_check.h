#pragma once
// The settings of input.fmm that the FMM solve needs, checked before the frequency loop
// so that a run does not stop at its first frequency on a value it could have refused
// at once.
#include <cstdint>

#include "solver/common/fmm_parameters.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// When the complete job solves by FMM: expansion_order at least 4 (the order every level
// below 1 takes at least, so the translation tables cover it), max_level 2..20 (with
// fewer levels the tree has no leaves, with more the cell codes overflow), ncellmx and
// nleafmx at least 1. Otherwise the run stops with a message naming the value and
// input.fmm.
void check_fmm_solve_parameters(const RunParameters& run, const FmmParameters& fmm);

// Stops the run with " Error in NAME (= VALUE) for the METHOD (RULE); Check input.fmm file.
// Program stopped!", the refusal of every check of input.fmm.
[[noreturn]] void stop_bad_fmm_value(const char* name, std::int64_t value, const char* method, const char* rule);

}  // namespace orvanta
