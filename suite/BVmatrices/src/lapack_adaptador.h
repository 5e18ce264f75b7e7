// The only door to LAPACK: Cholesky factor, inverse from the factor, the
// packed factor and solve, in double and float, and the symmetric eigenproblem. Every LAPACK info value is
// translated here; callers never see LAPACK's conventions.
#pragma once
#include <cstdint>

namespace bvmatrices {

enum class ResultadoLapack {
  kHecho,             // info == 0
  kNoDefinida,        // info > 0: a leading minor is not positive definite (the data)
  kArgumentoIlegal,   // info < 0: our bug; never expected
  kSinConvergencia,   // info > 0 of an eigenvalue routine: the iteration did not converge (the data)
};

// The library's status (BVmatrices.h) of a LAPACK result that is not kHecho.
inline int estado_de_fallo(ResultadoLapack r) {
  switch (r) {
    case ResultadoLapack::kNoDefinida: return 1;  // kBVMatricesSingular
    case ResultadoLapack::kSinConvergencia: return 3;  // kBVMatricesSinConvergencia
    case ResultadoLapack::kHecho:                 // not a failure: never asked
    case ResultadoLapack::kArgumentoIlegal:
    default: return 2;                            // kBVMatricesArgumentoInvalido
  }
}

// Largest order handed to LAPACK (its integers are 32-bit).
inline constexpr uint32_t kOrdenMaximoLapack = 0x7FFFFFFFu;

// Dense factor A = L L^T in place. The matrix is n x n, row-major, and only its
// upper triangle is used: that is LAPACK's column-major lower triangle, so the
// factor's row k (L_k0..L_kk) lands in row-major column k, rows 0..k
// (a[j*n + k], j <= k). The strictly lower row-major part is not touched.
ResultadoLapack factoriza_cholesky(double* a, uint32_t n);
ResultadoLapack factoriza_cholesky(float* a, uint32_t n);

// From the factor above, the inverse into the same (row-major upper) triangle.
ResultadoLapack invierte_desde_cholesky(double* a, uint32_t n);
ResultadoLapack invierte_desde_cholesky(float* a, uint32_t n);

// Packed factor in place: row-major lower packed (i*(i+1)/2 + j, j <= i) is
// LAPACK's column-major upper packed, so this is the 'U' form, A = U^T U with
// U's column k = our packed row k.
ResultadoLapack factoriza_cholesky_empaquetada(double* ap, uint32_t n);
ResultadoLapack factoriza_cholesky_empaquetada(float* ap, uint32_t n);

// One right-hand side b (n values, in place) solved with the packed factor.
ResultadoLapack resuelve_cholesky_empaquetada(const double* ap, uint32_t n, double* b);
ResultadoLapack resuelve_cholesky_empaquetada(const float* ap, uint32_t n, float* b);

// Symmetric eigenproblem: eigenvalues ascending into w, eigenvectors over a.
// a is row-major with its lower triangle used (LAPACK's column-major upper):
// LAPACK's eigenvector columns are then our rows. `trabajo` holds at least
// 3n - 1 values.
ResultadoLapack autovectores_simetrica(double* a, uint32_t n, double* w, double* trabajo, uint32_t n_trabajo);

}  // namespace bvmatrices
