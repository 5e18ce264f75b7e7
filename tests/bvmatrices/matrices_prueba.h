// Test matrices for the BVmatrices tests: random well-conditioned symmetric
// positive-definite matrices and rank-deficient ones, from a fixed seed.
#pragma once
#include <Eigen/Dense>
#include <random>

namespace prueba {

// A = B B^T + n I with B standard normal: eigenvalues in [n, ~5n], so the
// condition number stays below about 5 at every size.
inline Eigen::MatrixXd spd_aleatoria(int n, std::mt19937& rng) {
  std::normal_distribution<double> normal(0.0, 1.0);
  Eigen::MatrixXd b(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b(i, j) = normal(rng);
  return b * b.transpose() + double(n) * Eigen::MatrixXd::Identity(n, n);
}

// A = B B^T with B of n x r (r < n): rank r; with integer entries in B the
// product is exact, otherwise it carries rounding noise.
inline Eigen::MatrixXd deficiente(int n, int r, bool enteros, std::mt19937& rng) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_int_distribution<int> entero(-3, 3);
  Eigen::MatrixXd b(n, r);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < r; ++j) b(i, j) = enteros ? double(entero(rng)) : normal(rng);
  return b * b.transpose();
}

}  // namespace prueba
