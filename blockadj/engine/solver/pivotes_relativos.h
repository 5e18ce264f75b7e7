// Inversion of the solver's symmetric blocks through BVinvsim_dbl, with the
// relative pivot test of BVpivote_singular_dbl applied against the diagonal
// of the matrix as it was assembled, so that a datum defect (a pivot that the
// elimination has reduced to rounding noise) is reported as singular.
#pragma once
#include <cstdint>

namespace solver_bloques {

// The solver's status for a status of BVinvsim_dbl: 0 done, its singular
// status singular, anything else (a refused argument: our own fault) invalid
// argument, so that no caller mistakes a fault of ours for a datum defect.
int32_t estado_inversion(int estado_bvinvsim);

// Inverts the symmetric matrix m (order n, row-major; upper triangle read,
// full inverse written) and checks it: for every unknown q the smallest pivot
// it can have, 1 / inverse[q][q] (its pivot when eliminated last), is tested
// by BVpivote_singular_dbl against diagonal_original[q]. Returns kSolverBien,
// kSolverSingular (also for NaN or infinite input) or, when BVinvsim_dbl
// refuses its arguments, kSolverArgumentoInvalido; on a failure the contents
// of m are unspecified. diagonal_original may be null: then only
// BVinvsim_dbl's own test applies.
int32_t invierte_comprobada(double* m, uint32_t n, const double* diagonal_original);

// The test alone on an inverse already formed (full storage, order n).
int32_t comprueba_inversa(const double* inversa, uint32_t n, const double* diagonal_original);

}  // namespace solver_bloques
