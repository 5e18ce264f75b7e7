// BVautovectores_sim_dbl: eigenvalues and eigenvectors of a small symmetric
// matrix, for the geometry kernel's closed-form best-fit rotation (a 4x4
// eigenproblem). Storage mapping: lapack_adaptador.h.
#include "BVmatrices.h"
#include "lapack_adaptador.h"

BV_EXPORT int BVautovectores_sim_dbl(double* a, uint32_t n, double* autovalores) {
  if (n == 0) return kBVMatricesHecho;
  if (a == nullptr || autovalores == nullptr || n > BV_ORDEN_MAXIMO_AUTOVECTORES) return kBVMatricesArgumentoInvalido;
  // LAPACK's minimum work space is 3n - 1; a few blocks more let it work by blocks.
  double trabajo[8 * BV_ORDEN_MAXIMO_AUTOVECTORES];
  const bvmatrices::ResultadoLapack r =
      bvmatrices::autovectores_simetrica(a, n, autovalores, trabajo, 8 * BV_ORDEN_MAXIMO_AUTOVECTORES);
  return r == bvmatrices::ResultadoLapack::kHecho ? kBVMatricesHecho : bvmatrices::estado_de_fallo(r);
}
