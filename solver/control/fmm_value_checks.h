#pragma once
// The refusal of a value of input.fmm, shared by the checks that the FMM solve, the ACA
// solve and the field-point FMM make before the frequency loop: a value no run can use
// stops the run at once, naming the value, its allowed range and input.fmm, instead of
// failing at the first frequency or giving results that look sound and are not.
#include <cstdint>
#include <limits>

#include "solver/common/fmm_parameters.h"

namespace orvanta {

// The ends of a range that is bounded on one side only.
inline constexpr std::int64_t no_lower_bound = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t no_upper_bound = std::numeric_limits<std::int64_t>::max();

// Stops the run with " Error in NAME (= VALUE) for the METHOD (RULE); Check input.fmm file.
// Program stopped!".
[[noreturn]] void stop_bad_fmm_value(const char* name, std::int64_t value, const char* method, const char* rule);
[[noreturn]] void stop_bad_fmm_value(const char* name, double value, const char* method, const char* rule);

// Stops the run unless lowest <= value <= highest; the rule reads "must be from L to H",
// "must be at least L" or "must be at most H".
void require_fmm_range(const char* name, std::int64_t value, std::int64_t lowest, std::int64_t highest,
                       const char* method);

// Stops the run unless value >= needed, the count that `structure` (for instance "cluster
// tree") of this model needs; the rule reads "must be at least N for the STRUCTURE of this
// model".
void require_room_for_model(const char* name, std::int64_t value, std::int64_t needed, const char* method,
                            const char* structure);

// What the trees of all three methods take: max_leaf_elements from 1 to its limit (the
// octrees' leaf size, the ACA's least leaf size), ncellmx and nleafmx at least 1.
void check_tree_limits(const FmmParameters& fmm, const char* method);

// max_level of the octrees, 2..20: with fewer levels the tree has no leaves, with more
// the cell codes overflow.
void check_octree_depth(const FmmParameters& fmm, const char* method);

// What the GMRES driver of both iterative solves takes: tolerance above 0 and below 1 (0
// is never reached, 1 or more takes the first iterates as converged), max_iterations and
// restart at least 1.
void check_gmres_parameters(const FmmParameters& fmm, const char* method);

}  // namespace orvanta
