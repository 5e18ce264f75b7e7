// Bordered border inverse against the dense inverse of [[A, B], [B^T, C]],
// including a singular Schur complement.
#include "solver/inversa_orla.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <limits>
#include <random>
#include <vector>

#include "solver/sistema_bloques.h"

namespace {

constexpr double kTolOrla = 1e-12;  // well-conditioned random matrices (cond ~ 1e2)

struct CasoOrla {
  uint32_t m, k;
};

class InversaOrla : public ::testing::TestWithParam<CasoOrla> {};

TEST_P(InversaOrla, IgualQueInversaDensa) {
  const auto [m, k] = GetParam();
  std::mt19937_64 rng(m * 100 + k);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Eigen::MatrixXd J(m + k + 4, m + k);
  for (Eigen::Index r = 0; r < J.rows(); ++r)
    for (Eigen::Index c = 0; c < J.cols(); ++c) J(r, c) = u(rng);
  const Eigen::MatrixXd T = J.transpose() * J + Eigen::MatrixXd::Identity(m + k, m + k);
  const Eigen::MatrixXd Z = T.inverse();

  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> A(m * m), B(m * k), C(k * k), W(m * k);
  for (uint32_t r = 0; r < m; ++r)
    for (uint32_t c = 0; c < m; ++c) A[r * m + c] = c >= r ? T(r, c) : nan;  // lower triangle never read
  for (uint32_t r = 0; r < m; ++r)
    for (uint32_t c = 0; c < k; ++c) B[r * k + c] = T(r, m + c);
  for (uint32_t r = 0; r < k; ++r)
    for (uint32_t c = 0; c < k; ++c) C[r * k + c] = c >= r ? T(m + r, m + c) : nan;
  ASSERT_EQ(invierte_orla(A.data(), B.data(), C.data(), m, k, W.data()), kSolverBien);
  const double escala = Z.cwiseAbs().maxCoeff();
  for (uint32_t r = 0; r < m; ++r)
    for (uint32_t c = 0; c < m; ++c) EXPECT_NEAR(A[r * m + c], Z(r, c), kTolOrla * escala);
  for (uint32_t r = 0; r < m; ++r)
    for (uint32_t c = 0; c < k; ++c) EXPECT_NEAR(B[r * k + c], Z(r, m + c), kTolOrla * escala);
  for (uint32_t r = 0; r < k; ++r)
    for (uint32_t c = 0; c < k; ++c) EXPECT_NEAR(C[r * k + c], Z(m + r, m + c), kTolOrla * escala);
}

INSTANTIATE_TEST_SUITE_P(Tamanos, InversaOrla,
                         ::testing::Values(CasoOrla{1, 1}, CasoOrla{3, 1}, CasoOrla{3, 5}, CasoOrla{12, 37},
                                           CasoOrla{30, 7}));

// A navigation unknown that nothing touches: C alone is regular, the Schur
// complement is not; and a singular C. (Relative defects, which leave
// rounding noise, are caught by the factorisation against the assembled
// diagonal.)
class InversaOrlaSingular : public ::testing::TestWithParam<int> {};

TEST_P(InversaOrlaSingular, EstadoSingular) {
  const uint32_t m = 3, k = 2;
  Eigen::MatrixXd J = Eigen::MatrixXd::Random(8, m + k);
  J.col(GetParam()).setZero();
  const Eigen::MatrixXd T = J.transpose() * J;
  std::vector<double> A(m * m), B(m * k), C(k * k), W(m * k);
  for (uint32_t r = 0; r < m; ++r)
    for (uint32_t c = 0; c < m; ++c) A[r * m + c] = T(r, c);
  for (uint32_t r = 0; r < m; ++r)
    for (uint32_t c = 0; c < k; ++c) B[r * k + c] = T(r, m + c);
  for (uint32_t r = 0; r < k; ++r)
    for (uint32_t c = 0; c < k; ++c) C[r * k + c] = T(m + r, m + c);
  EXPECT_EQ(invierte_orla(A.data(), B.data(), C.data(), m, k, W.data()), kSolverSingular);
}
INSTANTIATE_TEST_SUITE_P(Columna, InversaOrlaSingular, ::testing::Values(0, 4));

}  // namespace
