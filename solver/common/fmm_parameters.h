#pragma once
// The values of input.fmm, and the largest orders and leaf size a run may ask for.
#include <cstdint>

namespace orvanta {

struct FmmParameters {
  std::int64_t max_leaf_elements = 0;
  std::int64_t max_level = 0;
  std::int64_t expansion_order = 0;
  double tolerance = 0.0;
  std::int64_t nstk = 0;
  std::int64_t max_iterations = 0;
  std::int64_t ncellmx = 0;
  std::int64_t nleafmx = 0;
  std::int64_t restart = 0;  // lowered in place by the GMRES driver, for the rest of the run
  std::int64_t field_fmm_flag = 0;
  std::int64_t field_expansion_order = 0;
};

// Upper bounds of input.fmm. Memory and time grow with p^3, and a translation between
// expansions of order p takes spherical Hankel functions up to order 2p of k times the
// distance of two cells, which leave the number range at high orders and small
// distances; the solve and the field-point FMM therefore lower an order, level by level,
// to what the translations carry at the frequency (solver/fmm/expansion_order_range.h).
// The 80-element sphere takes 100 MB at order 60 (280 MB in a half space) and 3.2 GB at
// order 200 (9.7 GB).
inline constexpr std::int64_t expansion_order_limit = 60;
// The field-point FMM's order caps every level's, as expansion_order caps the solve's.
inline constexpr std::int64_t field_expansion_order_limit = 40;
// A leaf is one dense block of n^2 complex words (the FMM's leaf blocks, the ACA's least
// leaf size): 100000 elements make 160 GB, more than a machine holds, and every product
// of leaf sizes, orders and counts stays inside 64 bits.
inline constexpr std::int64_t max_leaf_elements_limit = 100000;

}  // namespace orvanta
