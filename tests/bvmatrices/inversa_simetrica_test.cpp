// Tests of BVinvsim_dbl / BVinvsim_fl: A * inv(A) = I against Eigen's own
// product and LLT inverse, the lower triangle ignored, singular and
// non-finite inputs giving 1 and all zeros, the float twin against the double.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "BVmatrices.h"
#include "lapack_adaptador.h"
#include "matrices_prueba.h"

namespace {

using Eigen::MatrixXd;
using Eigen::MatrixXf;
using RowMajorXd = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

constexpr int kOrdenMaximo = 60;
// A well-conditioned inverse (cond < 5, see matrices_prueba.h) leaves a
// residual of a few n * DBL_EPSILON; 8 n epsilon leaves room for the
// accumulation order of LAPACK and of Eigen's product.
double tolerancia_residuo(int n) { return 8.0 * n * DBL_EPSILON; }
// Single precision: the same argument with FLT_EPSILON, measured against the
// double inverse relative to its largest element.
double tolerancia_float(int n) { return 8.0 * n * FLT_EPSILON; }

// The upper triangle of a, row-major, with NaN in the strictly lower part:
// any read of the lower triangle shows up as a non-finite result.
template <typename T, typename M>
std::vector<T> solo_superior(const M& a) {
  const int n = int(a.rows());
  std::vector<T> m(size_t(n) * n, std::numeric_limits<T>::quiet_NaN());
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) m[size_t(i) * n + j] = T(a(i, j));
  return m;
}

template <typename T>
bool todo_ceros(const std::vector<T>& v) {
  for (T x : v)
    if (x != T(0) || std::signbit(x)) return false;
  return true;
}

TEST(InversaSimetrica, ProductoIdentidadYEigen) {
  std::mt19937 rng(20261227);
  for (int n = 1; n <= kOrdenMaximo; ++n) {
    SCOPED_TRACE(testing::Message() << "n = " << n);
    const MatrixXd a = prueba::spd_aleatoria(n, rng);
    std::vector<double> m = solo_superior<double>(a);
    ASSERT_EQ(BVinvsim_dbl(m.data(), uint32_t(n)), 0);
    const RowMajorXd x = Eigen::Map<RowMajorXd>(m.data(), n, n);
    ASSERT_EQ(x, x.transpose()) << "the full inverse must be exactly symmetric";
    const double residuo = (a * x - MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff();
    ASSERT_LE(residuo, tolerancia_residuo(n));
    const MatrixXd referencia = a.llt().solve(MatrixXd::Identity(n, n));
    ASSERT_LE((x - referencia).cwiseAbs().maxCoeff(), tolerancia_residuo(n) * referencia.cwiseAbs().maxCoeff());
  }
}

TEST(InversaSimetrica, FloatFrenteADouble) {
  std::mt19937 rng(4);
  for (int n = 1; n <= kOrdenMaximo; n += 7) {
    SCOPED_TRACE(testing::Message() << "n = " << n);
    const MatrixXd a = prueba::spd_aleatoria(n, rng).cast<float>().cast<double>();
    std::vector<double> md = solo_superior<double>(a);
    std::vector<float> mf = solo_superior<float>(a);
    ASSERT_EQ(BVinvsim_dbl(md.data(), uint32_t(n)), 0);
    ASSERT_EQ(BVinvsim_fl(mf.data(), uint32_t(n)), 0);
    double escala = 0.0, diferencia = 0.0;
    for (size_t i = 0; i < md.size(); ++i) {
      escala = std::max(escala, std::fabs(md[i]));
      diferencia = std::max(diferencia, std::fabs(md[i] - double(mf[i])));
    }
    ASSERT_LE(diferencia, tolerancia_float(n) * escala);
  }
}

// The 4 x 4 call of the large-rotation estimator ignores the status and reads
// all sixteen elements: both triangles must be filled.
TEST(InversaSimetrica, FloatCuatroPorCuatroLlenaLasDieciseis) {
  const float m0[16] = {4, 1, 0, 1, -7, 3, 1, 0, -7, -7, 5, 2, -7, -7, -7, 6};
  float m[16];
  std::copy(m0, m0 + 16, m);
  ASSERT_EQ(BVinvsim_fl(m, 4), 0);
  MatrixXd a(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a(i, j) = m0[i <= j ? i * 4 + j : j * 4 + i];
  MatrixXd x(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) x(i, j) = m[i * 4 + j];
  // Gershgorin puts the eigenvalues in [1, 9]: the residual bound grows with cond <= 9.
  EXPECT_LE((a * x - MatrixXd::Identity(4, 4)).cwiseAbs().maxCoeff(), tolerancia_float(4) * 9);
}

TEST(InversaSimetrica, OrdenCeroNoTocaNada) {
  double d = 7.0;
  float f = 7.0f;
  EXPECT_EQ(BVinvsim_dbl(&d, 0), 0);
  EXPECT_EQ(BVinvsim_fl(&f, 0), 0);
  EXPECT_EQ(d, 7.0);
  EXPECT_EQ(f, 7.0f);
}

TEST(InversaSimetrica, ArgumentoInvalidoNoEsSingular) {
  // A NULL matrix or an order LAPACK cannot take is our fault, not the data's:
  // status 2, apart from singular, and nothing is written.
  EXPECT_EQ(BVinvsim_dbl(nullptr, 3), kBVMatricesArgumentoInvalido);
  EXPECT_EQ(BVinvsim_fl(nullptr, 3), kBVMatricesArgumentoInvalido);
  double d = 7.0;
  EXPECT_EQ(BVinvsim_dbl(&d, 0x80000000u), kBVMatricesArgumentoInvalido);
  EXPECT_EQ(d, 7.0);
  // LAPACK's results: a minor not positive definite is the data, an illegal argument ours.
  EXPECT_EQ(bvmatrices::estado_de_fallo(bvmatrices::ResultadoLapack::kNoDefinida), kBVMatricesSingular);
  EXPECT_EQ(bvmatrices::estado_de_fallo(bvmatrices::ResultadoLapack::kArgumentoIlegal), kBVMatricesArgumentoInvalido);
}

struct CasoSingular {
  const char* nombre;
  MatrixXd a;
};

std::vector<CasoSingular> casos_singulares() {
  std::mt19937 rng(77);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<CasoSingular> casos;
  casos.push_back({"cero 1x1", MatrixXd::Zero(1, 1)});
  casos.push_back({"negativa 1x1", -MatrixXd::Identity(1, 1)});
  casos.push_back({"cero 5x5", MatrixXd::Zero(5, 5)});
  casos.push_back({"definida negativa", -prueba::spd_aleatoria(6, rng)});
  MatrixXd indefinida = MatrixXd::Identity(3, 3);
  indefinida(1, 1) = -2.0;
  casos.push_back({"indefinida", indefinida});
  casos.push_back({"rango 1 exacta 2x2", (MatrixXd(2, 2) << 1, 2, 2, 4).finished()});
  for (int n : {3, 4, 6}) {
    casos.push_back({"rango n-1 exacta", prueba::deficiente(n, n - 1, true, rng)});
    casos.push_back({"rango n-2 exacta", prueba::deficiente(n, n - 2, true, rng)});
  }
  for (int n : {2, 3, 5, 6}) casos.push_back({"rango n-1 con ruido de redondeo", prueba::deficiente(n, n - 1, false, rng)});
  // Rows 2 and 3 equal up to 1e-14: the last pivot is rounding noise for both twins.
  MatrixXd casi = prueba::spd_aleatoria(4, rng);
  casi.row(3) = casi.row(2) * (1.0 + 1e-14);
  casi.col(3) = casi.col(2) * (1.0 + 1e-14);
  casos.push_back({"dos filas casi iguales", casi});
  for (int k = 0; k < 3; ++k) {
    MatrixXd conNaN = prueba::spd_aleatoria(3, rng);
    conNaN(k, 2) = conNaN(2, k) = nan;
    casos.push_back({"NaN en el triangulo superior", conNaN});
  }
  MatrixXd conInf = prueba::spd_aleatoria(3, rng);
  conInf(0, 1) = conInf(1, 0) = inf;
  casos.push_back({"infinito fuera de la diagonal", conInf});
  MatrixXd diagInf = prueba::spd_aleatoria(3, rng);
  diagInf(2, 2) = inf;
  casos.push_back({"infinito en la diagonal", diagInf});
  return casos;
}

TEST(InversaSimetrica, SingularesDevuelvenUnoYCeros) {
  for (const auto& c : casos_singulares()) {
    const int n = int(c.a.rows());
    SCOPED_TRACE(testing::Message() << c.nombre << ", n = " << n);
    std::vector<double> md = solo_superior<double>(c.a);
    EXPECT_EQ(BVinvsim_dbl(md.data(), uint32_t(n)), 1);
    EXPECT_TRUE(todo_ceros(md));
    std::vector<float> mf = solo_superior<float>(c.a);
    EXPECT_EQ(BVinvsim_fl(mf.data(), uint32_t(n)), 1);
    EXPECT_TRUE(todo_ceros(mf));
  }
}

// A diagonal scaled far from 1 is not singular: the threshold is relative.
TEST(InversaSimetrica, EscalaNoEsSingularidad) {
  for (double escala : {1e-150, 1e-20, 1e20, 1e150}) {
    SCOPED_TRACE(testing::Message() << "escala " << escala);
    std::vector<double> m = {2 * escala, escala, 0, 2 * escala};
    ASSERT_EQ(BVinvsim_dbl(m.data(), 2), 0);
    EXPECT_NEAR(m[0] * escala, 2.0 / 3.0, 4 * DBL_EPSILON);
    EXPECT_NEAR(m[1] * escala, -1.0 / 3.0, 4 * DBL_EPSILON);
    EXPECT_EQ(m[1], m[2]);
  }
}

// An accepted factor whose inverse overflows is reported, never returned as infinities.
TEST(InversaSimetrica, InversaQueDesbordaEsSingular) {
  std::vector<double> m = {1e-310, 0, 0, 1.0};
  EXPECT_EQ(BVinvsim_dbl(m.data(), 2), 1);
  EXPECT_TRUE(todo_ceros(m));
}

}  // namespace
