// Checked symmetric inversion of the block solver (pivotes_relativos.h): the
// one singularity rule is BVmatrices' BVpivote_singular_dbl.
#include "pivotes_relativos.h"

#include <cstddef>

#include "BVmatrices.h"
#include "sistema_bloques.h"

namespace solver_bloques {

int32_t estado_inversion(int estado_bvinvsim) {
  if (estado_bvinvsim == kBVMatricesHecho) return kSolverBien;
  if (estado_bvinvsim == kBVMatricesSingular) return kSolverSingular;
  return kSolverArgumentoInvalido;
}

int32_t comprueba_inversa(const double* inversa, uint32_t n, const double* diagonal_original) {
  if (!diagonal_original) return kSolverBien;
  for (uint32_t q = 0; q < n; ++q) {
    // 1 / NaN stays NaN and 1 / inf is 0: both fail the rule.
    const double pivote = 1.0 / inversa[static_cast<size_t>(q) * n + q];
    if (BVpivote_singular_dbl(pivote, diagonal_original[q]) != 0) return kSolverSingular;
  }
  return kSolverBien;
}

int32_t invierte_comprobada(double* m, uint32_t n, const double* diagonal_original) {
  if (n == 0) return kSolverBien;
  const int32_t estado = estado_inversion(BVinvsim_dbl(m, n));
  if (estado != kSolverBien) return estado;
  return comprueba_inversa(m, n, diagonal_original);
}

}  // namespace solver_bloques
