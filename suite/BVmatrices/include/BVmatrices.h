// BVmatrices: symmetric matrix algebra of the suite (inverse of a symmetric
// positive-definite matrix, symmetric solve with two right-hand sides) and the
// one definition of a "singular" Cholesky pivot that every solver of ours uses.
// Mathematics and thresholds: docs/bvmatrices.md.
#pragma once
#include <stdint.h>

#include "bv_export.h"

// Status codes of this library (one table; new codes are added, never renumbered):
//   0  done: the result is written;
//   1  singular (the data): the matrix is not positive definite, or a Cholesky
//      pivot fell below the relative threshold, or the input held a
//      NaN/infinity. The output is then all zeros (finite and symmetric),
//      never a partial result;
//   2  invalid argument (the caller's fault, or ours): a NULL array, an order
//      beyond the routine's range, or an argument LAPACK refused. Nothing
//      is written for a NULL array or an order out of range; after a refusal
//      by LAPACK the output is all zeros, as for 1;
//   3  no convergence (the data): the eigenvalue iteration did not converge.
// No routine of this library allocates memory.
enum BVEstadoMatrices {
  kBVMatricesHecho = 0,
  kBVMatricesSingular = 1,
  kBVMatricesArgumentoInvalido = 2,
  kBVMatricesSinConvergencia = 3,
};

#if defined(__cplusplus)
// Relative pivot threshold of the double routines. A Cholesky pivot (L_kk^2)
// at or below kUmbralPivoteRelativo * |a_kk| (a_kk the diagonal element before
// factorisation) marks the matrix singular: rounding noise in a rank-deficient
// matrix leaves pivots of order n * DBL_EPSILON * a_kk (1e-12 is about
// 4500 DBL_EPSILON), and a matrix that close to singular has an inverse with
// no trustworthy digits.
inline constexpr double kUmbralPivoteRelativo = 1e-12;
// Float twin of the threshold: about 84 FLT_EPSILON, the same reasoning for
// single-precision factors (rounding noise of order n * FLT_EPSILON).
inline constexpr float kUmbralPivoteRelativoFl = 1e-5f;
#endif

// Singular-pivot test shared by every Cholesky-type elimination of ours.
// pivote: the pivot about to be divided by (for Cholesky L_kk^2, i.e. the
// diagonal after the updates of the earlier columns); diagonal_original: the
// same diagonal element before any update. Returns 1 when the pivot is NaN or
// not finite, <= 0, or <= threshold * |diagonal_original| (a NaN or infinite
// diagonal_original also gives 1); else 0.
BV_EXPORT int BVpivote_singular_dbl(double pivote, double diagonal_original);
BV_EXPORT int BVpivote_singular_fl(float pivote, float diagonal_original);

// In-place inverse of the symmetric positive-definite n x n matrix m (row-major,
// full storage, n*n elements). Only the upper triangle (m[i*n + j], j >= i) is
// read; the lower triangle may hold anything. On 0 the FULL inverse (both
// triangles, exactly symmetric) is written. On 1 (singular, see the status
// table) all n*n elements are set to 0. n = 0 returns 0 and touches nothing.
// A NULL m (n > 0) or an order beyond LAPACK's integer range returns 2 with
// nothing written.
// The _fl twin factors and inverts in single precision (expect a relative
// accuracy of about cond(m) * n * FLT_EPSILON); it always writes all n*n
// elements of a valid m, so a caller that ignores the status reads zeros,
// not garbage.
BV_EXPORT int BVinvsim_dbl(double* m, uint32_t n);
BV_EXPORT int BVinvsim_fl(float* m, uint32_t n);

// Solves N x = bx and N y = by in place for the symmetric positive-definite
// m x m matrix N given as its LOWER triangle packed row by row:
//   (0,0), (1,0), (1,1), (2,0), (2,1), (2,2), ...   element (i,j), j <= i, at i*(i+1)/2 + j
// The solutions replace bx and by (m elements each). N is overwritten by its
// packed Cholesky factor on 0, and is unspecified on 1. On 1 (singular, see
// the status table) bx and by are set to 0. m = 0 returns 0; a NULL array
// (m > 0) returns 2 with nothing written, an order beyond LAPACK's integer
// range 2 with bx and by set to 0. The three arrays must not overlap.
// The _fl twin works in single precision throughout.
BV_EXPORT int resuelve_sistema_sim_t_2_dbl(double* N, double* bx, double* by, uint32_t m);
BV_EXPORT int resuelve_sistema_sim_t_2_fl(float* N, float* bx, float* by, uint32_t m);

// Largest order of BVautovectores_sim_dbl (its work space is on the stack).
#define BV_ORDEN_MAXIMO_AUTOVECTORES 16u

// Eigenvalues and orthonormal eigenvectors of the symmetric n x n matrix a
// (row-major, full storage; only the lower triangle, a[i*n + j] with j <= i,
// is read). On 0 the eigenvalues are in autovalores[0..n) in ascending order
// and row k of a (a[k*n .. k*n + n)) holds the unit eigenvector of
// autovalores[k]. Returns 0, 2 (a NULL array, or n above
// BV_ORDEN_MAXIMO_AUTOVECTORES: nothing written), 3 (no convergence: a and
// autovalores unspecified). n = 0 returns 0 and touches nothing. The input
// should be scaled to about unit size by the caller when its entries may
// overflow or underflow when squared.
BV_EXPORT int BVautovectores_sim_dbl(double* a, uint32_t n, double* autovalores);
