// Tests of resuelve_sistema_sim_t_2_dbl / _fl: packed lower-triangle systems
// with two right-hand sides against Eigen's LLT solve of the full matrix,
// singular systems leaving zeros, the float twin against the double.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "BVmatrices.h"
#include "matrices_prueba.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// Well-conditioned systems (cond < 5): solution error of a few n * epsilon
// relative to the largest component; 8 n epsilon leaves room for the order of
// accumulation.
double tolerancia(int n, double epsilon) { return 8.0 * n * epsilon; }

// Lower triangle packed row by row: (0,0), (1,0), (1,1), (2,0), ...
template <typename T>
std::vector<T> empaqueta(const MatrixXd& a) {
  const int n = int(a.rows());
  std::vector<T> p;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) p.push_back(T(a(i, j)));
  return p;
}

double error_relativo(const VectorXd& esperado, const double* obtenido) {
  double e = 0.0;
  for (int i = 0; i < esperado.size(); ++i) e = std::max(e, std::fabs(esperado[i] - obtenido[i]));
  return e / esperado.cwiseAbs().maxCoeff();
}

TEST(SistemaSimetrico, DosSegundosMiembrosFrenteAEigen) {
  std::mt19937 rng(11);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE(testing::Message() << "n = " << n);
    // Entries rounded to float so that both twins solve the same system.
    const MatrixXd a = prueba::spd_aleatoria(n, rng).cast<float>().cast<double>();
    VectorXd bx(n), by(n);
    for (int i = 0; i < n; ++i) {
      bx[i] = double(float(normal(rng)));
      by[i] = double(float(normal(rng)));
    }
    const VectorXd x = a.llt().solve(bx), y = a.llt().solve(by);

    std::vector<double> N = empaqueta<double>(a);
    std::vector<double> dx(bx.data(), bx.data() + n), dy(by.data(), by.data() + n);
    ASSERT_EQ(resuelve_sistema_sim_t_2_dbl(N.data(), dx.data(), dy.data(), uint32_t(n)), 0);
    ASSERT_LE(error_relativo(x, dx.data()), tolerancia(n, DBL_EPSILON));
    ASSERT_LE(error_relativo(y, dy.data()), tolerancia(n, DBL_EPSILON));

    std::vector<float> Nf = empaqueta<float>(a);
    std::vector<float> fx(bx.data(), bx.data() + n), fy(by.data(), by.data() + n);
    ASSERT_EQ(resuelve_sistema_sim_t_2_fl(Nf.data(), fx.data(), fy.data(), uint32_t(n)), 0);
    const std::vector<double> fxd(fx.begin(), fx.end()), fyd(fy.begin(), fy.end());
    ASSERT_LE(error_relativo(x, fxd.data()), tolerancia(n, FLT_EPSILON));
    ASSERT_LE(error_relativo(y, fyd.data()), tolerancia(n, FLT_EPSILON));
  }
}

// The packing order matters: read as an upper packing, this 3 x 3 array would be a
// different matrix; the known exact solutions pin the lower row-by-row order.
TEST(SistemaSimetrico, OrdenDelEmpaquetado) {
  // N = [[4, 2, 0], [2, 5, 1], [0, 1, 3]] packed as its lower triangle by rows.
  double N[6] = {4, 2, 5, 0, 1, 3};
  // Right-hand sides of x = (1, 1, 1) and y = (1, -1, 2).
  double bx[3] = {6, 8, 4}, by[3] = {2, -1, 5};
  ASSERT_EQ(resuelve_sistema_sim_t_2_dbl(N, bx, by, 3), 0);
  const double esperado_x[3] = {1, 1, 1}, esperado_y[3] = {1, -1, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(bx[i], esperado_x[i], 16 * DBL_EPSILON);
    EXPECT_NEAR(by[i], esperado_y[i], 16 * DBL_EPSILON);
  }
}

TEST(SistemaSimetrico, SingularesDejanCeros) {
  std::mt19937 rng(5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Caso {
    const char* nombre;
    MatrixXd a;
    double segundo;  // value of every right-hand-side element
  };
  MatrixXd conNaN = prueba::spd_aleatoria(3, rng);
  conNaN(2, 1) = conNaN(1, 2) = nan;
  const Caso casos[] = {
      {"cero", MatrixXd::Zero(3, 3), 1.0},
      {"rango n-1 exacta", prueba::deficiente(4, 3, true, rng), 1.0},
      {"rango n-1 con ruido", prueba::deficiente(5, 4, false, rng), 1.0},
      {"indefinida", (MatrixXd(2, 2) << 1, 2, 2, 1).finished(), 1.0},
      {"NaN en la matriz", conNaN, 1.0},
      {"NaN en el segundo miembro", prueba::spd_aleatoria(3, rng), nan},
  };
  for (const auto& c : casos) {
    const int n = int(c.a.rows());
    SCOPED_TRACE(c.nombre);
    std::vector<double> N = empaqueta<double>(c.a), bx(n, c.segundo), by(n, c.segundo);
    EXPECT_EQ(resuelve_sistema_sim_t_2_dbl(N.data(), bx.data(), by.data(), uint32_t(n)), 1);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(bx[i] == 0.0 && by[i] == 0.0);
    std::vector<float> Nf = empaqueta<float>(c.a), fx(n, float(c.segundo)), fy(n, float(c.segundo));
    EXPECT_EQ(resuelve_sistema_sim_t_2_fl(Nf.data(), fx.data(), fy.data(), uint32_t(n)), 1);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(fx[i] == 0.0f && fy[i] == 0.0f);
  }
  double d = 1.0;
  EXPECT_EQ(resuelve_sistema_sim_t_2_dbl(&d, &d, &d, 0), 0);
  double x = 1.0, y = 1.0;
  EXPECT_EQ(resuelve_sistema_sim_t_2_dbl(nullptr, &x, &y, 1), kBVMatricesArgumentoInvalido);
  EXPECT_EQ(resuelve_sistema_sim_t_2_fl(nullptr, nullptr, nullptr, 1), kBVMatricesArgumentoInvalido);
}

}  // namespace
