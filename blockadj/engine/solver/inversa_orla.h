// Inverse of the bordered border matrix [[A, B], [B^T, C]] of the block
// solver (navigation border A, self-calibration border C, their coupling B),
// by the Schur complement on the navigation border. Called by the
// factorisation; docs/solver.md gives the algebra.
#pragma once
#include <cstdint>

// A: m x m, B: m x k, C: k x k, all row-major doubles; only the upper
// triangles of A and C are read. On return A, B and C hold the blocks of the
// inverse of the whole matrix, both triangles of A and C written. trabajo:
// m x k doubles of scratch, distinct from A, B and C. m, k >= 1.
// Result: kSolverBien, or the status of the first inversion that fails
// (invierte_comprobada: kSolverSingular when C or the Schur complement
// A - B C^-1 B^T is singular, kSolverArgumentoInvalido when BVinvsim_dbl
// refuses its arguments); A, B, C are then unspecified.
int32_t invierte_orla(double* A, double* B, double* C, uint32_t m, uint32_t k, double* trabajo);
