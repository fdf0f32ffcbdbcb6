/*
 * Declares the double-complex routines the solves call by their Fortran symbols, plus one real
 * eigenvalue routine. lapack_int only names the integer type, while the prototypes spell
 * std::int64_t, so the two must stay the same. Each char option is paired with one trailing
 * std::size_t length, in the order of the char arguments.
 */
#pragma once
// LAPACK and BLAS with 64-bit integer arguments (OpenBLAS ILP64), Fortran calling
// convention: every argument by pointer, column-major matrices, hidden string lengths.
#include <complex>
#include <cstdint>

namespace orvanta::lapack {

using lapack_int = std::int64_t;

}  // namespace orvanta::lapack

extern "C" {
// Solves A X = B by LU with partial pivoting: A is overwritten by its factors, B by X, and ipiv
// gets the row swaps; info > 0 marks a zero pivot.
void zgesv_(const std::int64_t* n, const std::int64_t* nrhs, std::complex<double>* a, const std::int64_t* lda,
            std::int64_t* ipiv, std::complex<double>* b, const std::int64_t* ldb, std::int64_t* info);
// LU factors alone, in place, for later solves through zgetrs_ or inversion through zgetri_.
void zgetrf_(const std::int64_t* m, const std::int64_t* n, std::complex<double>* a, const std::int64_t* lda,
             std::int64_t* ipiv, std::int64_t* info);
// Uses zgetrf_'s factors and pivots; trans 'N', 'T' or 'C' solves with A, its transpose or its
// conjugate transpose.
void zgetrs_(const char* trans, const std::int64_t* n, const std::int64_t* nrhs, const std::complex<double>* a,
             const std::int64_t* lda, const std::int64_t* ipiv, std::complex<double>* b, const std::int64_t* ldb,
             std::int64_t* info, std::size_t trans_len);
// Forms the inverse from zgetrf_'s factors; lwork = -1 only returns the best work size in work[0].
void zgetri_(const std::int64_t* n, std::complex<double>* a, const std::int64_t* lda, const std::int64_t* ipiv,
             std::complex<double>* work, const std::int64_t* lwork, std::int64_t* info);
// C := alpha op(A) op(B) + beta C; with beta zero, C's prior contents are not read.
void zgemm_(const char* transa, const char* transb, const std::int64_t* m, const std::int64_t* n,
            const std::int64_t* k, const std::complex<double>* alpha, const std::complex<double>* a,
            const std::int64_t* lda, const std::complex<double>* b, const std::int64_t* ldb,
            const std::complex<double>* beta, std::complex<double>* c, const std::int64_t* ldc,
            std::size_t transa_len, std::size_t transb_len);
// y := alpha op(A) x + beta y, with incx and incy as strides.
void zgemv_(const char* trans, const std::int64_t* m, const std::int64_t* n, const std::complex<double>* alpha,
            const std::complex<double>* a, const std::int64_t* lda, const std::complex<double>* x,
            const std::int64_t* incx, const std::complex<double>* beta, std::complex<double>* y,
            const std::int64_t* incy, std::size_t trans_len);
// Solves a triangular system in place of x.
void ztrsv_(const char* uplo, const char* trans, const char* diag, const std::int64_t* n,
            const std::complex<double>* a, const std::int64_t* lda, std::complex<double>* x,
            const std::int64_t* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// Builds the plane rotation that zeroes b against a; a is replaced by the result.
void zrotg_(std::complex<double>* a, const std::complex<double>* b, double* c, std::complex<double>* s);
void zrot_(const std::int64_t* n, std::complex<double>* x, const std::int64_t* incx, std::complex<double>* y,
           const std::int64_t* incy, const double* c, const std::complex<double>* s);
void zaxpy_(const std::int64_t* n, const std::complex<double>* alpha, const std::complex<double>* x,
            const std::int64_t* incx, std::complex<double>* y, const std::int64_t* incy);
void zcopy_(const std::int64_t* n, const std::complex<double>* x, const std::int64_t* incx,
            std::complex<double>* y, const std::int64_t* incy);
// The Euclidean norm, scaled so that squaring large entries does not overflow.
double dznrm2_(const std::int64_t* n, const std::complex<double>* x, const std::int64_t* incx);
// Real matrix eigenvalues as wr + i wi, with vectors when jobvl or jobvr is 'V'.
void dgeev_(const char* jobvl, const char* jobvr, const std::int64_t* n, double* a, const std::int64_t* lda,
            double* wr, double* wi, double* vl, const std::int64_t* ldvl, double* vr, const std::int64_t* ldvr,
            double* work, const std::int64_t* lwork, std::int64_t* info, std::size_t jobvl_len,
            std::size_t jobvr_len);
}
