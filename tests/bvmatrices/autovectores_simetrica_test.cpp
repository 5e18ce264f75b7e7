// BVautovectores_sim_dbl against Eigen's self-adjoint solver (an independent
// implementation): eigenvalues ascending, rows of unit eigenvectors, and the
// refused arguments.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <random>

#include "BVmatrices.h"

namespace {

// Eigenvalues of a well-separated spectrum agree to a few ulps of the largest
// one; eigenvectors (up to sign) to the same relative order.
constexpr double kTolerancia = 1e-12;

TEST(AutovectoresSimetrica, CoincideConEigen) {
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (uint32_t n : {1u, 2u, 4u, 9u, BV_ORDEN_MAXIMO_AUTOVECTORES}) {
    Eigen::MatrixXd m = Eigen::MatrixXd::NullaryExpr(n, n, [&] { return u(g); });
    m = (m + m.transpose()).eval();
    std::vector<double> a(size_t{n} * n), w(n);
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t j = 0; j < n; ++j) a[size_t{i} * n + j] = j <= i ? m(i, j) : NAN;  // upper never read
    ASSERT_EQ(BVautovectores_sim_dbl(a.data(), n, w.data()), kBVMatricesHecho);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(m);
    for (uint32_t k = 0; k < n; ++k) {
      EXPECT_NEAR(w[k], ref.eigenvalues()(k), kTolerancia) << n;
      Eigen::Map<Eigen::VectorXd> v(&a[size_t{k} * n], n);
      EXPECT_NEAR(std::abs(v.dot(ref.eigenvectors().col(k))), 1.0, kTolerancia) << n << " " << k;
      EXPECT_NEAR((m * v - w[k] * v).norm(), 0.0, 10 * kTolerancia) << n << " " << k;
    }
  }
}

TEST(AutovectoresSimetrica, ArgumentosRechazados) {
  double a[1] = {3}, w[1] = {-1};
  EXPECT_EQ(BVautovectores_sim_dbl(a, 0, w), kBVMatricesHecho);
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(BVautovectores_sim_dbl(nullptr, 1, w), kBVMatricesArgumentoInvalido);
  EXPECT_EQ(BVautovectores_sim_dbl(a, 1, nullptr), kBVMatricesArgumentoInvalido);
  EXPECT_EQ(BVautovectores_sim_dbl(a, BV_ORDEN_MAXIMO_AUTOVECTORES + 1, w), kBVMatricesArgumentoInvalido);
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(w[0], -1);
}

}  // namespace
