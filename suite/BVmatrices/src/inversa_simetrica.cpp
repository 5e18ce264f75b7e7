// BVinvsim_dbl / BVinvsim_fl: inverse of a symmetric positive-definite matrix
// given by its row-major upper triangle, through a Cholesky factor. Called by
// the sparse block solver, the split GPS/INS adjustment and the large-rotation
// similarity estimator. Storage mapping: lapack_adaptador.h.
#include <cmath>
#include <cstddef>

#include "BVmatrices.h"
#include "lapack_adaptador.h"

namespace {

using bvmatrices::ResultadoLapack;

// Zeros in all n*n elements (a caller that ignores the status reads zeros), and the status.
template <typename T>
int falla(T* m, size_t elementos, int estado = kBVMatricesSingular) {
  for (size_t i = 0; i < elementos; ++i) m[i] = T(0);
  return estado;
}

template <typename T>
int invierte_simetrica(T* m, uint32_t n, int (*pivote_singular)(T, T)) {
  if (n == 0) return kBVMatricesHecho;
  if (!m || n > bvmatrices::kOrdenMaximoLapack) return kBVMatricesArgumentoInvalido;
  const size_t orden = n;
  const size_t elementos = orden * orden;

  for (size_t i = 0; i < orden; ++i)
    for (size_t j = i; j < orden; ++j)
      if (!std::isfinite(m[i * orden + j])) return falla(m, elementos);

  if (const ResultadoLapack r = bvmatrices::factoriza_cholesky(m, n); r != ResultadoLapack::kHecho)
    return falla(m, elementos, bvmatrices::estado_de_fallo(r));

  // Row k of the factor sits in row-major column k. Its squares add up to the
  // original diagonal a_kk (A = L L^T), up to rounding of order n * epsilon
  // relative, so the pivot test needs no copy of the diagonal.
  for (size_t k = 0; k < orden; ++k) {
    T diagonal = T(0);
    for (size_t j = 0; j <= k; ++j) {
      const T l = m[j * orden + k];
      diagonal += l * l;
    }
    const T lkk = m[k * orden + k];
    if (pivote_singular(lkk * lkk, diagonal)) return falla(m, elementos);
  }

  if (const ResultadoLapack r = bvmatrices::invierte_desde_cholesky(m, n); r != ResultadoLapack::kHecho)
    return falla(m, elementos, bvmatrices::estado_de_fallo(r));

  // A tiny but accepted pivot of a badly scaled matrix can still overflow.
  for (size_t i = 0; i < orden; ++i)
    for (size_t j = i; j < orden; ++j)
      if (!std::isfinite(m[i * orden + j])) return falla(m, elementos);

  for (size_t i = 0; i < orden; ++i)
    for (size_t j = i + 1; j < orden; ++j) m[j * orden + i] = m[i * orden + j];
  return kBVMatricesHecho;
}

}  // namespace

BV_EXPORT int BVinvsim_dbl(double* m, uint32_t n) { return invierte_simetrica<double>(m, n, BVpivote_singular_dbl); }

BV_EXPORT int BVinvsim_fl(float* m, uint32_t n) { return invierte_simetrica<float>(m, n, BVpivote_singular_fl); }
