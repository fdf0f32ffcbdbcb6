#pragma once
// The GMRES workspace: where each block starts, as 0-based offsets into the caller's
// array of complex values, and how long the array must be. The driver and its callers
// take every position from here.
#include <cstdint>
#include <optional>

namespace orvanta {

struct GmresLayout {
  std::int64_t nloc = 0;
  std::int64_t restart = 0;            // M
  std::int64_t basis_columns = 0;      // M, or M + 1 for the recurrence residual at restart
  std::int64_t x = 0;                  // iterate (initial guess in, solution out)
  std::int64_t b = 0;                  // right-hand side, never written by the driver
  std::int64_t r0 = 0;                 // residuals; its first values receive dot products
  std::int64_t w = 0;                  // the vector being orthogonalised
  std::int64_t v = 0;                  // Krylov basis, column k at v + k * nloc
  std::int64_t h = 0;                  // Hessenberg matrix by columns; column M holds the rotated g
  std::int64_t h_leading_dimension = 0;  // M + 1
  std::int64_t y = 0;                  // coefficients of the update in the basis
  std::int64_t x_current = 0;          // candidate iterate
  std::int64_t rot_sin = 0;            // complex sines of the Givens rotations
  std::int64_t rot_cos = 0;            // real cosines, M consecutive doubles from this position
  std::int64_t end = 0;                // one past the last value used
};

GmresLayout gmres_layout(std::int64_t nloc, std::int64_t restart, bool true_residual_at_restart);

// Values the driver needs for restart M: M (M + nloc + 5) + 5 nloc + 1, and nloc more
// without the true residual at restart. Saturates at the largest 64-bit count.
std::int64_t gmres_required_length(std::int64_t nloc, std::int64_t restart, bool true_residual_at_restart);

// The workspace a fast solve allocates for order n: M (n + M + 5) + 6 n + 1 with the
// restart clamped to 1..n, so a restart the driver will lower or reject never asks for
// more room than it gets used. The caller's restart itself goes to the driver unchanged.
// Empty when the length does not fit a 64-bit count; 1 for n < 1 (the driver rejects it).
std::optional<std::int64_t> gmres_workspace_length(std::int64_t n, std::int64_t restart);

}  // namespace orvanta
