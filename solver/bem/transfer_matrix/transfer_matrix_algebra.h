#pragma once
// The dense algebra of the transfer-matrix jobs, through LAPACK and BLAS with 64-bit
// integers. Matrices are column-major with the row count as leading dimension.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"

namespace orvanta {

// Replaces the n x n matrix `m` by its inverse (ZGETRF, then ZGETRI after a workspace
// query). Any nonzero status writes " ATM cannot be obtained (BEM system matrix is
// singular!)" to both channels and stops the run.
void atm_invert_in_place(std::span<Complex> m, std::int64_t n);

// c := alpha a b + beta c, with a (rows x inner), b (inner x cols), c (rows x cols) (ZGEMM).
void atm_multiply(Complex alpha, std::span<const Complex> a, std::span<const Complex> b, Complex beta,
                  std::span<Complex> c, std::int64_t rows, std::int64_t inner, std::int64_t cols);

// y := a x, with a (rows x cols) (ZGEMV).
void atm_apply(std::span<const Complex> a, std::span<const Complex> x, std::span<Complex> y, std::int64_t rows,
               std::int64_t cols);

}  // namespace orvanta
