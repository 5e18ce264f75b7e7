// Closed-form best-fit rotation between two centred point sets (Horn's unit
// quaternion method), the start and the fallback of the kernel's 3-D
// similarity and of ptransform's weighted estimators (weights go into C).
// The 4x4 symmetric eigenproblem goes to LAPACK in rotacion_procrustes.cpp.
#pragma once

namespace bv2d3d {

// C = sum of q p^T over the centred pairs (row-major, C[3i + j] = sum q_i
// p_j). R (row-major) receives the proper rotation (det +1) that maximises
// sum q . (R p), i.e. trace(R C^T). Returns false when LAPACK reports a
// failure (R then the identity).
bool rotacion_procrustes(const double C[9], double R[9]);

}  // namespace bv2d3d
