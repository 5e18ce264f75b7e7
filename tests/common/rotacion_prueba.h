// Rotation matrices for the geometry tests, built independently of the kernel
// with Eigen: R = Rz(kappa) Ry(phi) Rx(omega), row-major, ground to image.
#pragma once
#include <Eigen/Dense>
#include <random>

namespace prueba {

using M3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;

inline M3 rotacion(double omega, double phi, double kappa) {
  using Eigen::AngleAxisd;
  using Eigen::Vector3d;
  return (AngleAxisd(kappa, Vector3d::UnitZ()) * AngleAxisd(phi, Vector3d::UnitY()) *
          AngleAxisd(omega, Vector3d::UnitX()))
      .toRotationMatrix();
}

inline void copia(const M3& m, double* R) {
  Eigen::Map<M3> destino(R);
  destino = m;
}

}  // namespace prueba
