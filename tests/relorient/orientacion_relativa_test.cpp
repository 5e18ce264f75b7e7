// Relative orientation of a pair from synthetic truth: the direct solution
// (7, 8 and more points), the decomposition of the essential matrix, the
// approximations and the final adjustment, and the algebraic identities the
// direct solution rests on.
#include "orientacion_relativa.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <vector>

#include "escena.h"

namespace {

// Exact data: the recovered rotation agrees to this (radians, element-wise);
// the linear solution loses a few digits in the 9x9 elimination.
constexpr double kTolRotacion = 1e-8;
// The final adjustment runs in single precision.
constexpr double kTolFloat = 2e-5;

struct Verdad {
  Eigen::Matrix3d R;
  Eigen::Vector3d C;  // photograph 2 in photograph 1's frame
  Eigen::Vector3d b() const { return R * C; }
};

std::vector<ParComun> pares_de(const Verdad& v, uint32_t n, uint32_t semilla, double ruido = 0) {
  std::mt19937 rng(semilla);
  std::uniform_real_distribution<double> u(-1, 1);
  std::normal_distribution<double> g(0, ruido > 0 ? ruido : 1);
  std::vector<ParComun> r;
  while (r.size() < n) {
    Eigen::Vector3d X(2 * u(rng) + 0.5 * v.C.x(), 2 * u(rng) + 0.5 * v.C.y(), -5 + u(rng));
    Eigen::Vector3d u2 = v.R * (X - v.C);
    if (X.z() >= 0 || u2.z() >= 0) continue;
    ParComun p{-X.x() / X.z(), -X.y() / X.z(), -u2.x() / u2.z(), -u2.y() / u2.z()};
    if (ruido > 0) {
      p.x1 += g(rng);
      p.y1 += g(rng);
      p.x2 += g(rng);
      p.y2 += g(rng);
    }
    r.push_back(p);
  }
  return r;
}

Eigen::Matrix3d rot_de(const double o[12]) {
  Eigen::Matrix3d R;
  for (int i = 0; i < 9; ++i) R(i / 3, i % 3) = o[3 + i];
  return R;
}

// Angle between the directions of a and b, up to the sign of b.
double angulo_direccion(const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
  // atan2 of cross and dot keeps full precision for tiny angles (acos does not).
  return std::atan2(a.cross(b).norm(), std::fabs(a.dot(b)));
}

struct CasoOrientacion {
  const char* nombre;
  double omega, phi, kappa;
  Eigen::Vector3d C;
};

const CasoOrientacion kCasos[] = {
    {"tilted", 0.3, -0.2, 0.5, {1.0, 0.2, 0.15}},
    {"strong", 0.5, 0.4, -0.5, {0.8, -0.6, 0.3}},
    {"near_vertical", 0.02, -0.03, 0.1, {1.0, 0.05, -0.04}},
    {"along_y", -0.1, 0.25, 1.2, {0.1, -1.0, 0.2}},
};

// Pins the base taken from a column of cof(E) (a row gives R^T b and a
// rotation off by tenths of a radian as soon as the photographs are tilted).
TEST(OrientacionDirecta, ExactPairsGiveTruth) {
  for (const CasoOrientacion& c : kCasos) {
    for (uint32_t n : {7u, 8u, 20u}) {
      SCOPED_TRACE(std::string(c.nombre) + " n=" + std::to_string(n));
      Verdad v{rotacion_opk(c.omega, c.phi, c.kappa), c.C};
      auto pares = pares_de(v, n, 7 + n);
      double o[12];
      EXPECT_EQ(orientacion_relativa_directa(pares.data(), n, o), 0);
      EXPECT_LT((rot_de(o) - v.R).cwiseAbs().maxCoeff(), kTolRotacion);
      EXPECT_LT(angulo_direccion(Eigen::Vector3d(o[0], o[1], o[2]), v.b()), kTolRotacion);
      EXPECT_LT(residuo_coplanaridad(o, pares.data(), n), 1e-20);
    }
  }
}

TEST(OrientacionDirecta, FewerThanSevenPairsLeaveOrientationUntouched) {
  Verdad v{rotacion_opk(0.1, 0.1, 0.1), {1, 0, 0}};
  auto pares = pares_de(v, 6, 3);
  double o[12] = {42};
  EXPECT_EQ(orientacion_relativa_directa(pares.data(), 6, o), 0);
  EXPECT_EQ(o[0], 42);
}

TEST(OrientacionDirecta, CofactorAndCubicIdentities) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int k = 0; k < 20; ++k) {
    double A[9], B[9], cA[9], cB[9], M[9];
    for (int i = 0; i < 9; ++i) {
      A[i] = u(rng);
      B[i] = u(rng);
    }
    cofactores_3x3(A, cA);
    cofactores_3x3(B, cB);
    double s = 0, h = 0, f = 0;
    for (int i = 0; i < 9; ++i) {
      s += A[i] * cA[i];
      h += cA[i] * B[i];
      f += A[i] * cB[i];
    }
    EXPECT_NEAR(s, 3 * determinante_3x3(A), 1e-12);
    Eigen::Matrix3d EA = Eigen::Map<Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(A);
    EXPECT_NEAR(determinante_3x3(A), EA.determinant(), 1e-12);
    double l = u(rng) * 3;
    for (int i = 0; i < 9; ++i) M[i] = l * A[i] + B[i];
    EXPECT_NEAR(determinante_3x3(M), l * l * l * determinante_3x3(A) + l * l * h + l * f + determinante_3x3(B), 1e-10);
  }
}

TEST(OrientacionDirecta, ReducedCubicRoots) {
  struct Caso {
    double p, q;
    double raices[3];
  };
  const Caso casos[] = {
      {-7, 6, {1, 2, -3}},          // (t - 1)(t - 2)(t + 3)
      {1, 2, {-1, 0.5, 0.5}},       // one real root -1; -t/2 for the pair
      {0, 0, {0, 0, 0}},            // triple root
      {-3, 2, {1, 1, -2}},          // double root
      {0, -8, {2, -1, -1}},         // t^3 = 8
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.p);
    double r[3];
    raices_cubica_reducida(c.p, c.q, r);
    std::vector<double> a(r, r + 3), b(c.raices, c.raices + 3);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-7);
  }
}

TEST(OrientacionDirecta, NullVectorMatchesSvd) {
  Verdad v{rotacion_opk(0.2, 0.1, -0.3), {1, 0.3, 0.2}};
  auto pares = pares_de(v, 15, 11, 1e-4);
  Eigen::MatrixXd A(15, 9);
  double N[45] = {};
  for (int k = 0; k < 15; ++k) {
    const ParComun& p = pares[k];
    double r[9] = {p.x2 * p.x1, p.x2 * p.y1, -p.x2, p.y2 * p.x1, p.y2 * p.y1, -p.y2, -p.x1, -p.y1, 1};
    for (int i = 0, q = 0; i < 9; ++i)
      for (int j = i; j < 9; ++j, ++q) N[q] += r[i] * r[j];
    for (int i = 0; i < 9; ++i) A(k, i) = r[i];
  }
  double E[9];
  nucleo_8_puntos(N, E);
  // The least-squares vector with one component fixed is the SVD null vector
  // for exact data and close to it with small noise.
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeFullV);
  Eigen::VectorXd e = Eigen::Map<Eigen::VectorXd>(E, 9).normalized();
  EXPECT_GT(std::fabs(e.dot(svd.matrixV().col(8))), 1 - 1e-6);
}

TEST(OrientacionDirecta, NullDirectionFixesSmallestDiagonal) {
  struct Caso {
    double m[6];
    int fija;
  };
  const Caso casos[] = {
      {{1, 0, 0, 4, 0, 9}, 0},
      {{4, 0, 0, 1, 0, 9}, 1},
      {{9, 0, 0, 4, 0, 1}, 2},
      {{4, 0, 0, 9, 0, 1}, 2},
  };
  for (const Caso& c : casos) {
    double m[6], b[3];
    std::copy(c.m, c.m + 6, m);
    direccion_nula_3x3(m, b);
    EXPECT_EQ(b[c.fija], 1.0) << c.fija;
  }
  // A base along x: the coplanarity normals have no x component.
  Verdad v{rotacion_opk(0.05, 0.02, 0.1), {1, 0, 0}};
  auto pares = pares_de(v, 10, 2);
  double o[12] = {};
  for (int i = 0; i < 9; ++i) o[3 + i] = v.R(i / 3, i % 3);
  calcula_base_coplanaridad(o, pares.data(), 10);
  Eigen::Vector3d bt = v.b() / v.b().x();
  EXPECT_EQ(o[0], 1.0);
  EXPECT_NEAR(o[1], bt.y(), 1e-10);
  EXPECT_NEAR(o[2], bt.z(), 1e-10);
}

TEST(OrientacionIterativa, NearVerticalPairsConverge) {
  for (uint32_t n : {6u, 12u, 30u}) {
    SCOPED_TRACE(n);
    Verdad v{rotacion_opk(0.03, -0.02, 0.15), {1.0, 0.06, 0.03}};
    auto pares = pares_de(v, n, 21 + n);
    double o[12];
    float r;
    ASSERT_EQ(orientacion_relativa_iterativa(pares.data(), n, o, &r, 1e-8f), 0);
    EXPECT_LT((rot_de(o) - v.R).cwiseAbs().maxCoeff(), 0.05);  // an approximation
    int32_t it = ajusta_orientacion_relativa(o, pares.data(), n);
    EXPECT_GT(it, 0);
    EXPECT_LE(it, 4);
    EXPECT_LT((rot_de(o) - v.R).cwiseAbs().maxCoeff(), kTolFloat);
    EXPECT_LT(angulo_direccion(Eigen::Vector3d(o[0], o[1], o[2]), v.b()), kTolFloat);
  }
}

TEST(OrientacionIterativa, FinalAdjustmentFromPerturbedStart) {
  for (const CasoOrientacion& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    Verdad v{rotacion_opk(c.omega, c.phi, c.kappa), c.C};
    auto pares = pares_de(v, 25, 99);
    Eigen::Matrix3d R0 = rotacion_opk(0.01, -0.01, 0.01) * v.R;
    Eigen::Vector3d b0 = v.b() / v.b().cwiseAbs().maxCoeff() + Eigen::Vector3d(0.01, -0.01, 0.01);
    double o[12] = {b0.x(), b0.y(), b0.z()};
    for (int i = 0; i < 9; ++i) o[3 + i] = R0(i / 3, i % 3);
    int32_t it = ajusta_orientacion_relativa(o, pares.data(), 25);
    EXPECT_GT(it, 0);
    EXPECT_LT((rot_de(o) - v.R).cwiseAbs().maxCoeff(), kTolFloat);
    EXPECT_LT(angulo_direccion(Eigen::Vector3d(o[0], o[1], o[2]), v.b()), kTolFloat);
  }
}

TEST(OrientacionIterativa, MostlyVerticalBaseAdjustsXandY) {
  Verdad v{rotacion_opk(0.05, 0.05, 0.05), {0.2, 0.1, 1.0}};
  auto pares = pares_de(v, 20, 4);
  Eigen::Vector3d bt = v.b() / v.b().z();
  double o[12] = {bt.x() + 0.02, bt.y() - 0.02, 1.0};
  for (int i = 0; i < 9; ++i) o[3 + i] = v.R(i / 3, i % 3);
  EXPECT_GT(ajusta_orientacion_relativa(o, pares.data(), 20), 0);
  EXPECT_EQ(o[2], 1.0);
  EXPECT_NEAR(o[0], bt.x(), kTolFloat);
  EXPECT_NEAR(o[1], bt.y(), kTolFloat);
}

TEST(OrientacionIterativa, NonFiniteDataReportsDivergence) {
  Verdad v{rotacion_opk(0.05, 0.05, 0.05), {1, 0.1, 0.1}};
  auto pares = pares_de(v, 10, 4);
  pares[3].x2 = NAN;
  double o[12] = {1, 0.1, 0.1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_LT(ajusta_orientacion_relativa(o, pares.data(), 10), 0);
}

TEST(OrientacionIterativa, SpreadChoiceStartsWithOppositeCorners) {
  std::vector<ParComun> grid;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) grid.push_back(ParComun{0.1 * j, 0.1 * i, 0, 0});
  uint32_t out[7];
  ordena_puntos_dispersion(grid.data(), 9, 7, out);
  const std::pair<uint32_t, uint32_t> esquinas[] = {{0, 8}, {8, 0}, {2, 6}, {6, 2}};
  bool opuestas = false;
  for (auto [a, b] : esquinas) opuestas = opuestas || (out[0] == a && out[1] == b);
  EXPECT_TRUE(opuestas) << out[0] << " " << out[1];
  std::vector<bool> visto(9, false);
  for (uint32_t k : out) {
    ASSERT_LT(k, 9u);
    EXPECT_FALSE(visto[k]);
    visto[k] = true;
  }
}

TEST(OrientacionIterativa, MixedDepthsSetTheFlag) {
  Verdad v{Eigen::Matrix3d::Identity(), {1, 0, 0}};
  auto pares = pares_de(v, 10, 8);
  double o[12] = {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  float r;
  EXPECT_EQ(residuos_interseccion(o, pares.data(), 10, &r), 0);
  EXPECT_LT(r, 1e-12f);
  // A point whose rays meet behind both photographs (Z > 0).
  Eigen::Vector3d X(0.3, 0.2, 5);
  pares[5] = ParComun{-X.x() / X.z(), -X.y() / X.z(), -(X.x() - 1) / X.z(), -X.y() / X.z()};
  EXPECT_EQ(residuos_interseccion(o, pares.data(), 10, &r), 1);
}

}  // namespace
