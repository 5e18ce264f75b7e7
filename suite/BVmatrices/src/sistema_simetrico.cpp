// resuelve_sistema_sim_t_2_dbl / _fl: a symmetric positive-definite system with
// two right-hand sides, the matrix as its packed lower triangle. Called by the
// 2-D polynomial transformation estimate. Storage mapping: lapack_adaptador.h.
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "BVmatrices.h"
#include "lapack_adaptador.h"

namespace {

using bvmatrices::ResultadoLapack;

// Zeros in both solutions (a caller that ignores the status reads zeros), and the status.
template <typename T>
int falla(T* bx, T* by, size_t orden, int estado = kBVMatricesSingular) {
  for (size_t i = 0; i < orden; ++i) bx[i] = by[i] = T(0);
  return estado;
}

template <typename T>
bool finitos(const T* v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

template <typename T>
int resuelve_dos(T* N, T* bx, T* by, uint32_t m, int (*pivote_singular)(T, T)) {
  if (m == 0) return kBVMatricesHecho;
  if (!N || !bx || !by) return kBVMatricesArgumentoInvalido;
  const size_t orden = m;
  if (m > bvmatrices::kOrdenMaximoLapack) return falla(bx, by, orden, kBVMatricesArgumentoInvalido);
  const size_t empaquetados = orden * (orden + 1) / 2;

  if (!finitos(N, empaquetados) || !finitos(bx, orden) || !finitos(by, orden)) return falla(bx, by, orden);
  if (const ResultadoLapack r = bvmatrices::factoriza_cholesky_empaquetada(N, m); r != ResultadoLapack::kHecho)
    return falla(bx, by, orden, bvmatrices::estado_de_fallo(r));

  // Factor column k = our packed row k (offset k*(k+1)/2); its squares add up
  // to the original a_kk (A = U^T U), so no copy of the diagonal is kept.
  for (size_t k = 0; k < orden; ++k) {
    const T* columna = N + k * (k + 1) / 2;
    T diagonal = T(0);
    for (size_t j = 0; j <= k; ++j) diagonal += columna[j] * columna[j];
    if (pivote_singular(columna[k] * columna[k], diagonal)) return falla(bx, by, orden);
  }

  for (T* b : {bx, by})
    if (const ResultadoLapack r = bvmatrices::resuelve_cholesky_empaquetada(N, m, b); r != ResultadoLapack::kHecho)
      return falla(bx, by, orden, bvmatrices::estado_de_fallo(r));
  if (!finitos(bx, orden) || !finitos(by, orden)) return falla(bx, by, orden);
  return kBVMatricesHecho;
}

}  // namespace

BV_EXPORT int resuelve_sistema_sim_t_2_dbl(double* N, double* bx, double* by, uint32_t m) {
  return resuelve_dos<double>(N, bx, by, m, BVpivote_singular_dbl);
}

BV_EXPORT int resuelve_sistema_sim_t_2_fl(float* N, float* bx, float* by, uint32_t m) {
  return resuelve_dos<float>(N, bx, by, m, BVpivote_singular_fl);
}
