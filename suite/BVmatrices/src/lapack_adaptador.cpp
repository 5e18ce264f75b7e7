// LAPACK adapter of BVmatrices: dpotrf/dpotri, dpptrf/dpptrs and their float
// twins, and dsyev, with the info value mapped by one switch. Conventions of the storage
// mapping: lapack_adaptador.h.
#include "lapack_adaptador.h"

#include <lapack.h>

namespace bvmatrices {
namespace {

// A positive info is read as a fault of the data, which suits the Cholesky routines only; the
// eigenvalue routine must handle it before calling this.
ResultadoLapack traduce(lapack_int info) {
  if (info == 0) return ResultadoLapack::kHecho;
  if (info > 0) return ResultadoLapack::kNoDefinida;
  return ResultadoLapack::kArgumentoIlegal;
}

}  // namespace

// "V" asks for eigenvectors, which overwrite a. The sole size check is the caller's: with n up to
// 16 the minimum work space is 47 values, and 128 are given.
ResultadoLapack autovectores_simetrica(double* a, uint32_t n, double* w, double* trabajo, uint32_t n_trabajo) {
  const lapack_int orden = static_cast<lapack_int>(n);
  const lapack_int lwork = static_cast<lapack_int>(n_trabajo);
  lapack_int info = 0;
  LAPACK_dsyev("V", "U", &orden, a, &orden, w, trabajo, &lwork, &info);
  // Has to come before traduce, which would turn it into kNoDefinida and so report status 1
  // instead of 3.
  if (info > 0) return ResultadoLapack::kSinConvergencia;
  return traduce(info);
}

// Row-major a[i*n + j] is LAPACK's element (j, i), hence "L" for our upper triangle. orden serves
// as both order and leading dimension; n must not exceed kOrdenMaximoLapack, or the cast would
// change it.
ResultadoLapack factoriza_cholesky(double* a, uint32_t n) {
  const lapack_int orden = static_cast<lapack_int>(n);
  lapack_int info = 0;
  LAPACK_dpotrf("L", &orden, a, &orden, &info);
  return traduce(info);
}

ResultadoLapack factoriza_cholesky(float* a, uint32_t n) {
  const lapack_int orden = static_cast<lapack_int>(n);
  lapack_int info = 0;
  LAPACK_spotrf("L", &orden, a, &orden, &info);
  return traduce(info);
}

// Needs the factor left by a successful factoriza_cholesky. Only one triangle is filled;
// invierte_simetrica mirrors it afterwards.
ResultadoLapack invierte_desde_cholesky(double* a, uint32_t n) {
  const lapack_int orden = static_cast<lapack_int>(n);
  lapack_int info = 0;
  LAPACK_dpotri("L", &orden, a, &orden, &info);
  return traduce(info);
}

ResultadoLapack invierte_desde_cholesky(float* a, uint32_t n) {
  const lapack_int orden = static_cast<lapack_int>(n);
  lapack_int info = 0;
  LAPACK_spotri("L", &orden, a, &orden, &info);
  return traduce(info);
}

// Both layouts give the same index: our element (2,1) is at 2*3/2 + 1 = 4, as is LAPACK's upper
// element (1,2).
ResultadoLapack factoriza_cholesky_empaquetada(double* ap, uint32_t n) {
  const lapack_int orden = static_cast<lapack_int>(n);
  lapack_int info = 0;
  LAPACK_dpptrf("U", &orden, ap, &info);
  return traduce(info);
}

ResultadoLapack factoriza_cholesky_empaquetada(float* ap, uint32_t n) {
  const lapack_int orden = static_cast<lapack_int>(n);
  lapack_int info = 0;
  LAPACK_spptrf("U", &orden, ap, &info);
  return traduce(info);
}

// The factor is only read, so one factorisation can serve several calls. LAPACK does not test its
// diagonal here, so singular pivots must be ruled out beforehand.
ResultadoLapack resuelve_cholesky_empaquetada(const double* ap, uint32_t n, double* b) {
  const lapack_int orden = static_cast<lapack_int>(n);
  const lapack_int una = 1;
  lapack_int info = 0;
  LAPACK_dpptrs("U", &orden, &una, ap, b, &orden, &info);
  return traduce(info);
}

ResultadoLapack resuelve_cholesky_empaquetada(const float* ap, uint32_t n, float* b) {
  const lapack_int orden = static_cast<lapack_int>(n);
  const lapack_int una = 1;
  lapack_int info = 0;
  LAPACK_spptrs("U", &orden, &una, ap, b, &orden, &info);
  return traduce(info);
}

}  // namespace bvmatrices
