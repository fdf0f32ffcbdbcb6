/*
 * Wraps the LAPACK and BLAS routines the transfer-matrix jobs use: an in-place inverse by LU
 * factorization, a general matrix product and a matrix-vector product. Each function handles its
 * degenerate sizes itself, so a zero-sized matrix never reaches the library. Every LAPACK status
 * goes through one check that ends the run.
 */
#include "solver/bem/transfer_matrix/transfer_matrix_algebra.h"

#include <algorithm>
#include <vector>

#include "solver/common/lapack.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// Any nonzero status is reported as a singular matrix, including a negative code for a bad
// argument.
void check_lapack_status(std::int64_t info) {
  if (info != 0) {
    textio::stop_solve_failure(" ATM cannot be obtained (BEM system matrix is singular!)");
  }
}

}  // namespace

void atm_invert_in_place(std::span<Complex> m, std::int64_t n) {
  if (n <= 0) return;
  std::vector<std::int64_t> pivots(static_cast<std::size_t>(n));
  std::int64_t info = 0;
  zgetrf_(&n, &n, m.data(), &n, pivots.data(), &info);
  check_lapack_status(info);
  std::vector<Complex> work(static_cast<std::size_t>(n));
  // With lwork = -1, ZGETRI only returns its preferred workspace size in work[0].real() and leaves
  // the matrix alone.
  std::int64_t lwork = -1;
  zgetri_(&n, m.data(), &n, pivots.data(), work.data(), &lwork, &info);
  check_lapack_status(info);
  lwork = static_cast<std::int64_t>(work[0].real());
  // The workspace is never shorter than n, the least ZGETRI accepts. For example, n = 100 with a
  // query answer of 64 keeps the 100-entry buffer and sets lwork = 100.
  if (lwork > n) {
    work.assign(static_cast<std::size_t>(lwork), Complex{});
  } else {
    lwork = n;
  }
  zgetri_(&n, m.data(), &n, pivots.data(), work.data(), &lwork, &info);
  check_lapack_status(info);
}

void atm_multiply(Complex alpha, std::span<const Complex> a, std::span<const Complex> b, Complex beta,
                  std::span<Complex> c, std::int64_t rows, std::int64_t inner, std::int64_t cols) {
  if (rows <= 0 || cols <= 0) return;
  // With no inner dimension the product a b is empty, so c reduces to beta c without calling
  // ZGEMM.
  if (inner <= 0) {
    for (auto& v : c) v *= beta;
    return;
  }
  const char no = 'N';
  // The trailing 1, 1 are the hidden lengths of the two character arguments in the Fortran calling
  // convention.
  zgemm_(&no, &no, &rows, &cols, &inner, &alpha, a.data(), &rows, b.data(), &inner, &beta, c.data(), &rows, 1, 1);
}

void atm_apply(std::span<const Complex> a, std::span<const Complex> x, std::span<Complex> y, std::int64_t rows,
               std::int64_t cols) {
  if (rows <= 0) return;
  // With no columns a x is the zero vector.
  if (cols <= 0) {
    std::fill(y.begin(), y.end(), Complex{});
    return;
  }
  const char no = 'N';
  const Complex one(1.0, 0.0);
  const Complex zero(0.0, 0.0);
  const std::int64_t inc = 1;
  zgemv_(&no, &rows, &cols, &one, a.data(), &rows, x.data(), &inc, &zero, y.data(), &inc, 1);
}

}  // namespace orvanta
