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

// Upper bounds of input.fmm. A translation between expansions of order p takes spherical
// Hankel functions up to order 2p of k times the distance of two cells, which overflow
// the number range at high orders and small distances, and memory grows with p^3. On a
// sphere of radius 1 m (80 or 320 elements, leaves of 1 to 4 elements) the FMM solve
// turned to NaN from order 80 at 0.1 Hz, 90 at 1 Hz and 200 at 100 Hz; the field-point
// FMM, whose one order serves every level, from order 40 at 0.1 Hz, 50 at 1 Hz and 70 at
// 100 Hz. The 80-element sphere took 100 MB at order 60 (280 MB in a half space) and
// 3.2 GB at order 200 (9.7 GB).
//
// Every level of the solve takes at most this order; the level orders follow the cell
// size and reach it only from k times the bounding cube near 50 on. On that sphere it
// stays finite down to ka 0.002.
inline constexpr std::int64_t expansion_order_limit = 60;
// Within 1e-4 of the direct field up to k times the field-point cube near 80; on that
// sphere finite down to ka 0.02.
inline constexpr std::int64_t field_expansion_order_limit = 40;
// A leaf is one dense block of n^2 complex words (the FMM's leaf blocks, the ACA's least
// leaf size): 100000 elements make 160 GB, more than a machine holds, and every product
// of leaf sizes, orders and counts stays inside 64 bits.
inline constexpr std::int64_t max_leaf_elements_limit = 100000;

}  // namespace orvanta
