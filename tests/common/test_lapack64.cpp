// The linear algebra library must take 64-bit integer arguments: a 32-bit build would
// read garbage from the upper halves and fail or return a wrong solution.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "solver/common/lapack.h"

TEST(Lapack64, ZgesvSolvesSmallComplexSystem) {
  using C = std::complex<double>;
  const std::int64_t n = 3, nrhs = 1;
  // Column-major A and a known solution x; b = A x.
  std::vector<C> a = {C(4, 1), C(1, 0), C(0, 2), C(2, 0), C(5, -1), C(1, 1), C(0, -1), C(1, 0), C(3, 3)};
  const std::vector<C> x = {C(1, 2), C(-1, 0.5), C(0.25, -3)};
  std::vector<C> b(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i] += a[i + j * n] * x[j];
  // All bits set: a library writing 32-bit pivots would leave the upper halves negative.
  std::vector<std::int64_t> ipiv(n, -1);
  std::int64_t info = -99;
  zgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info);
  ASSERT_EQ(info, 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(b[i].real(), x[i].real(), 1e-12);
    EXPECT_NEAR(b[i].imag(), x[i].imag(), 1e-12);
    EXPECT_GE(ipiv[i], 1);
    EXPECT_LE(ipiv[i], n);  // pivots are written as full 64-bit words
  }
}
