// Small helpers of the geometry kernel tests: elementary rotations built
// independently of the kernel, row-major products, Eigen views and a
// fixed-seed generator of angle triples.
#pragma once
#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace prueba {

using Mat = std::array<double, 9>;
constexpr double kPi = std::numbers::pi;

inline Mat Rx(double a) { return {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)}; }
inline Mat Ry(double a) { return {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)}; }
inline Mat Rz(double a) { return {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}; }

inline Mat mul(const Mat& A, const Mat& B) {
  Mat C{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) C[3 * i + j] += A[3 * i + k] * B[3 * k + j];
  return C;
}
inline Mat mul(const Mat& A, const Mat& B, const Mat& C) { return mul(mul(A, B), C); }

template <class T>
inline Eigen::Matrix3d eig(const T* m) {
  Eigen::Matrix3d M;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M(i, j) = double(m[3 * i + j]);
  return M;
}
inline Mat de_eigen(const Eigen::Matrix3d& M) {
  Mat m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = M(i, j);
  return m;
}

template <class A, class B>
inline double difmax(const A* a, const B* b, int n = 9) {
  double d = 0;
  for (int i = 0; i < n; ++i) d = std::max(d, std::fabs(double(a[i]) - double(b[i])));
  return d;
}
inline double difmax(const Mat& a, const Mat& b) { return difmax(a.data(), b.data()); }

// Largest element of R R^T - I.
template <class T>
inline double error_ortonormal(const T* R) {
  const Eigen::Matrix3d M = eig(R);
  return (M * M.transpose() - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff();
}

// Uniformly distributed random rotation (fixed seed by the caller).
inline Mat rotacion_aleatoria(std::mt19937_64& rng) {
  std::normal_distribution<double> g(0, 1);
  Eigen::Quaterniond q(g(rng), g(rng), g(rng), g(rng));
  q.normalize();
  return de_eigen(q.toRotationMatrix());
}

}  // namespace prueba
