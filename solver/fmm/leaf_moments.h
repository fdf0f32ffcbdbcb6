#pragma once
// The multipole expansion of one leaf about its centre: for every element e of the leaf
// with value x_e (q for a pressure or impedance column, p for a velocity column), the far
// field of its layer potentials, -x_e G for type 1, x_e dG/dn_y for type 2 and
// x_e (z_e dG/dn_y - G) for type 3 (z_e = bc_value), integrated by the rule in force:
// each rule point y adds (ik/4pi) x_e A_e w times -R_nm(y - c), dR_nm(y - c)/dn_e or both.
// The weights of the equation are applied where the expansions are evaluated.
#include <cstdint>
#include <span>

#include "solver/fmm/fmm_system.h"

namespace orvanta {

// ADDS the moments of one element about `centre`, of order p: each rule point y adds
// (ik/4pi) A w (single_weight R_nm(y - c) + double_weight dR_nm(y - c)/dn).
void fmm_add_element_moments(const SourceTriangle& t, const Point3& centre, Complex k, std::int64_t p,
                             Complex single_weight, Complex double_weight, std::span<Complex> block);

// ADDS the moments of leaf cell `leaf` (x in tree order) to `block`, of the leaf level's
// order. Columns of a type outside 1..3 add nothing.
void fmm_form_leaf_moments(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                           std::int64_t leaf, std::span<Complex> block);

// Moments are kept (kept_element_moments.h) for an accuracy of this or coarser.
inline constexpr double smallest_accuracy_of_kept_moments = 1e-6;

// Bytes the kept moments of the system would take.
std::uint64_t kept_element_moment_bytes(const FmmSystem& system);

// The moments of every element for the system's own columns, the leaves in parallel.
KeptElementMoments keep_element_moments(const FmmSystem& system);

// ADDS to `block` the kept moments of leaf cell `leaf` weighed with x (tree order): what
// fmm_form_leaf_moments adds for the system's own columns, to single precision.
void fmm_add_kept_leaf_moments(const FmmSystem& system, std::span<const Complex> x, std::int64_t leaf,
                               std::span<Complex> block);

}  // namespace orvanta
