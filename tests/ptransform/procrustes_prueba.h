// Weighted Procrustes with one weight per element, computed with Eigen as an
// independent check of the estimators: centroids with the weights, the
// symmetric scale sqrt(sum w|b|^2 / sum w|a|^2), the rotation from the SVD of
// sum w b a^T with det +1, so that x1 = c1 + l R (x2 - c2).
#pragma once
#include <Eigen/Dense>

#include <cmath>
#include <cstdint>
#include <vector>

namespace prueba {

struct Procrustes {
  Eigen::Matrix3d R;
  double l;
  Eigen::Vector3d c1, c2;
};

// x1, x2: n points of three coordinates each, one after the other.
inline Procrustes procrustes(const double* x1, const double* x2, uint32_t n, const std::vector<double>& w) {
  Eigen::Vector3d c1 = Eigen::Vector3d::Zero(), c2 = Eigen::Vector3d::Zero();
  double sw = 0;
  for (uint32_t i = 0; i < n; ++i) {
    c1 += w[i] * Eigen::Vector3d(&x1[3 * i]);
    c2 += w[i] * Eigen::Vector3d(&x2[3 * i]);
    sw += w[i];
  }
  c1 /= sw;
  c2 /= sw;
  Eigen::Matrix3d C = Eigen::Matrix3d::Zero();
  double saa = 0, sbb = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const Eigen::Vector3d a = Eigen::Vector3d(&x2[3 * i]) - c2, b = Eigen::Vector3d(&x1[3 * i]) - c1;
    C += w[i] * b * a.transpose();
    saa += w[i] * a.squaredNorm();
    sbb += w[i] * b.squaredNorm();
  }
  Eigen::JacobiSVD<Eigen::Matrix3d> svd(C, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Eigen::Matrix3d D = Eigen::Matrix3d::Identity();
  D(2, 2) = (svd.matrixU() * svd.matrixV().transpose()).determinant() < 0 ? -1 : 1;
  return {svd.matrixU() * D * svd.matrixV().transpose(), std::sqrt(sbb / saa), c1, c2};
}

}  // namespace prueba
