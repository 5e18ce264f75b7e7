// Horn's closed-form absolute orientation: the unit quaternion of the best
// rotation is the eigenvector of the largest eigenvalue of a 4x4 symmetric
// matrix built from the cross sums (B. K. P. Horn, "Closed-form solution of
// absolute orientation using unit quaternions", JOSA A 4(4), 1987, sec. 4).
#include "rotacion_procrustes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "BVmatrices.h"

namespace bv2d3d {

namespace {
void identidad(double R[9]) {
  for (int i = 0; i < 9; ++i) R[i] = (i % 4 == 0) ? 1.0 : 0.0;
}
}  // namespace

ResultadoProcrustes rotacion_procrustes(const double C[9], double R[9]) {
  // S_ab = sum p_a q_b = C_ba.
  const double Sxx = C[0], Syx = C[1], Szx = C[2];
  const double Sxy = C[3], Syy = C[4], Szy = C[5];
  const double Sxz = C[6], Syz = C[7], Szz = C[8];
  // Symmetric 4x4, so row- and column-major are the same.
  double A[16] = {Sxx + Syy + Szz, Syz - Szy,        Szx - Sxz,        Sxy - Syx,
                  Syz - Szy,       Sxx - Syy - Szz,  Sxy + Syx,        Szx + Sxz,
                  Szx - Sxz,       Sxy + Syx,        -Sxx + Syy - Szz, Syz + Szy,
                  Sxy - Syx,       Szx + Sxz,        Syz + Szy,        -Sxx - Syy + Szz};
  // Scale to unit size so that LAPACK never meets overflow or underflow
  // for coordinates in any unit.
  double escala = 0;
  bool finito = true;
  for (double v : A) {
    finito = finito && std::isfinite(v);
    escala = std::max(escala, std::fabs(v));
  }
  // Nothing to rotate (all points at their centroid) or no numbers at all:
  // the identity, and the caller's refinement shows the rest.
  if (!finito || !(escala > 0)) {
    identidad(R);
    return ResultadoProcrustes::kSinDatos;
  }
  for (double& v : A) v /= escala;
  double w[4];
  if (BVautovectores_sim_dbl(A, 4, w) != kBVMatricesHecho) {
    identidad(R);
    return ResultadoProcrustes::kFalloCalculo;
  }
  // Eigenvalues ascending: the last row of eigenvectors belongs to the largest.
  double q0 = A[12], qx = A[13], qy = A[14], qz = A[15];
  const double nq = std::sqrt(q0 * q0 + qx * qx + qy * qy + qz * qz);
  q0 /= nq;
  qx /= nq;
  qy /= nq;
  qz /= nq;
  R[0] = q0 * q0 + qx * qx - qy * qy - qz * qz;
  R[1] = 2 * (qx * qy - q0 * qz);
  R[2] = 2 * (qx * qz + q0 * qy);
  R[3] = 2 * (qx * qy + q0 * qz);
  R[4] = q0 * q0 - qx * qx + qy * qy - qz * qz;
  R[5] = 2 * (qy * qz - q0 * qx);
  R[6] = 2 * (qx * qz - q0 * qy);
  R[7] = 2 * (qy * qz + q0 * qx);
  R[8] = q0 * q0 - qx * qx - qy * qy + qz * qz;
  return ResultadoProcrustes::kRotacion;
}

}  // namespace bv2d3d
