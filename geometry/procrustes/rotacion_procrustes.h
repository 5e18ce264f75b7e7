// Closed-form best-fit rotation between two centred point sets (Horn's unit
// quaternion method), the start and the fallback of the kernel's 3-D
// similarity and of ptransform's weighted estimators (weights go into C).
// The 4x4 symmetric eigenproblem goes to LAPACK through BVmatrices' adapter
// (BVautovectores_sim_dbl), the one door to LAPACK.
#pragma once

namespace bv2d3d {

enum class ResultadoProcrustes {
  kRotacion,     // R is the best-fit rotation of the data
  kSinDatos,     // C all zero or not finite: nothing to rotate, R is the identity
  kFalloCalculo  // the eigenproblem failed (not expected): R is the identity
};

// C = sum of q p^T over the centred pairs (row-major, C[3i + j] = sum q_i
// p_j). R (row-major) receives the proper rotation (det +1) that maximises
// sum q . (R p), i.e. trace(R C^T).
ResultadoProcrustes rotacion_procrustes(const double C[9], double R[9]);

}  // namespace bv2d3d
