// 3x3 products against Eigen on random matrices (row-major maps).
#include "productos_3x3.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <random>

namespace {

using M3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;
// Products of entries of order 1: a few ulps of 1 after three terms.
constexpr double kTol = 1e-14;

TEST(Productos3x3, MatchEigen) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int n = 0; n < 200; ++n) {
    double A[9], B[9], C[9], v[3];
    for (double& x : A) x = u(rng);
    for (double& x : B) x = u(rng);
    for (double& x : v) x = u(rng);
    const Eigen::Map<const M3> a(A), b(B);
    multiplica_3x3(A, B, C);
    EXPECT_LT((Eigen::Map<M3>(C) - a * b).cwiseAbs().maxCoeff(), kTol);
    multiplica_3x3_traspuesta(A, B, C);
    EXPECT_LT((Eigen::Map<M3>(C) - a * b.transpose()).cwiseAbs().maxCoeff(), kTol);
    multiplica_3x3(A, A, C);  // the two factors may be the same matrix
    EXPECT_LT((Eigen::Map<M3>(C) - a * a).cwiseAbs().maxCoeff(), kTol);
    const Eigen::Vector3d esperado = a * Eigen::Vector3d(v[0], v[1], v[2]);
    rota_punto_matriz(v, A);
    EXPECT_LT((Eigen::Vector3d(v[0], v[1], v[2]) - esperado).cwiseAbs().maxCoeff(), kTol);
  }
}

}  // namespace
