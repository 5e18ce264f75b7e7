// Tests of the 2-D polynomial transformations: exact reproduction of known
// affine, quadratic and cubic maps, agreement with a direct least-squares fit
// in Eigen, the order codes (0, 1, 4, 5, 9), the singular fallback and the
// float twins.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "BV2D3D.h"
#include "ayuda_geometria.h"

using namespace prueba;

namespace {

// Points in a 200 m square around (5000, 3000): applying an exact fit must
// land within a few nanometres (sums of squares of 1e2 m in double, cubic
// terms up to 1e6 m^3).
constexpr double kTolPosicion = 1e-7;   // m
// The float twin carries 7 digits of coordinates of 1e2 m, and its normal
// matrix squares the condition: a millimetre on exact affine data.
constexpr double kTolPosicionFl = 1e-3;  // m

using Mapa = void (*)(double x, double y, double out[2]);

void afin(double x, double y, double o[2]) {
  o[0] = 100 + 0.9 * x - 0.2 * y;
  o[1] = -50 + 0.25 * x + 1.1 * y;
}
void cuadratico(double x, double y, double o[2]) {
  afin(x, y, o);
  const double u = x - 5000, v = y - 3000;
  o[0] += 2e-4 * u * u - 1e-4 * u * v + 3e-4 * v * v;
  o[1] += -1e-4 * u * u + 2.5e-4 * u * v + 1e-5 * v * v;
}
void cubico(double x, double y, double o[2]) {
  cuadratico(x, y, o);
  const double u = x - 5000, v = y - 3000;
  o[0] += 1e-7 * u * u * u - 2e-7 * u * u * v + 3e-7 * u * v * v + 4e-8 * v * v * v;
  o[1] += -3e-7 * u * u * u + 1e-7 * u * u * v - 2e-8 * u * v * v + 1e-7 * v * v * v;
}

struct Datos {
  std::vector<double> p, q;
  std::vector<double*> ptrs;
};

Datos genera(Mapa f, uint32_t n, uint64_t semilla, double ruido = 0) {
  std::mt19937_64 rng(semilla);
  std::uniform_real_distribution<double> u(-100, 100);
  std::normal_distribution<double> g(0, ruido > 0 ? ruido : 1);
  Datos d;
  for (uint32_t i = 0; i < n; ++i) {
    const double x = 5000 + u(rng), y = 3000 + u(rng);
    double o[2];
    f(x, y, o);
    if (ruido > 0) {
      o[0] += g(rng);
      o[1] += g(rng);
    }
    d.p.insert(d.p.end(), {x, y});
    d.q.insert(d.q.end(), {o[0], o[1]});
  }
  for (uint32_t i = 0; i < n; ++i) {
    d.ptrs.push_back(&d.p[2 * i]);
    d.ptrs.push_back(&d.q[2 * i]);
  }
  return d;
}

struct Caso {
  const char* nombre;
  uint32_t orden;
  Mapa mapa;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class Polinomica2D : public testing::TestWithParam<Caso> {};

TEST_P(Polinomica2D, ReproducesExactMaps) {
  const Caso& c = GetParam();
  Datos d = genera(c.mapa, 30, 1);
  Trans_Polinomica2D t;
  t.orden = c.orden;
  Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 30);
  for (uint32_t i = 0; i < 30; ++i) {
    double xy[2] = {d.p[2 * i], d.p[2 * i + 1]};
    transforma_punto2D_dbl(&t, xy);
    ASSERT_NEAR(xy[0], d.q[2 * i], kTolPosicion);
    ASSERT_NEAR(xy[1], d.q[2 * i + 1], kTolPosicion);
  }
}

// Least squares in the monomials of the offsets from the first centroid,
// solved by Eigen's QR: the polynomial spaces of each total degree are the
// same whether written in the similarity's frame or in plain offsets, so
// the expanded coefficients must be the same.
TEST_P(Polinomica2D, MatchesADirectLeastSquaresFit) {
  const Caso& c = GetParam();
  Datos d = genera(cubico, 40, 2, 0.01);
  Trans_Polinomica2D t;
  t.orden = c.orden;
  Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 40);
  const int m = c.orden == 3 ? 3 : (c.orden == 6 ? 6 : 10);
  Eigen::MatrixXd A(40, m);
  Eigen::MatrixXd b(40, 2);
  for (int i = 0; i < 40; ++i) {
    const double x = d.p[2 * i] - t.c1[0], y = d.p[2 * i + 1] - t.c1[1];
    const double f[10] = {1, x, y, x * x, x * y, y * y, x * x * x, x * x * y, x * y * y, y * y * y};
    for (int k = 0; k < m; ++k) A(i, k) = f[k];
    b(i, 0) = d.q[2 * i];
    b(i, 1) = d.q[2 * i + 1];
  }
  const Eigen::MatrixXd sol = A.colPivHouseholderQr().solve(b);
  EXPECT_NEAR(t.c2[0], sol(0, 0), 1e-8);
  EXPECT_NEAR(t.c2[1], sol(0, 1), 1e-8);
  for (int k = 1; k < m; ++k) {
    // A coefficient of degree g is worth 1e-8 m over 100^g m^g.
    const double tol = 1e-8 / std::pow(100.0, k < 3 ? 1 : (k < 6 ? 2 : 3));
    EXPECT_NEAR(t.ax[k - 1], sol(k, 0), tol) << k;
    EXPECT_NEAR(t.ay[k - 1], sol(k, 1), tol) << k;
  }
  for (int k = m - 1; k < 9; ++k) {
    EXPECT_EQ(0, t.ax[k]);
    EXPECT_EQ(0, t.ay[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Ordenes, Polinomica2D,
                         testing::Values(Caso{"affine", 3, afin}, Caso{"quadratic", 6, cuadratico},
                                         Caso{"cubic", 7, cubico}),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });

TEST(Polinomica2DCodigos, OrderCodesOnEntry) {
  Datos d = genera(cubico, 30, 3);
  Trans_Polinomica2D t;
  // 9 is stored as 7 and fits the cubic exactly.
  t.orden = 9;
  Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 30);
  EXPECT_EQ(7u, t.orden);
  double xy[2] = {d.p[0], d.p[1]};
  transforma_punto2D_dbl(&t, xy);
  EXPECT_NEAR(xy[0], d.q[0], kTolPosicion);
  // Mended: 4 and 5 mean affine, with the affine fit's coefficients.
  Trans_Polinomica2D a;
  a.orden = 3;
  Trans_Polinomica2D___puntosxy_dbl(&a, d.ptrs.data(), 30);
  for (uint32_t o : {4u, 5u}) {
    t.orden = o;
    Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 30);
    EXPECT_EQ(3u, t.orden);
    // Everything after the order code (the padding is not ours to compare).
    EXPECT_EQ(0, std::memcmp(a.c1, t.c1, sizeof a - offsetof(Trans_Polinomica2D, c1)));
  }
  // 0: centroids only, every point goes to c2.
  t.orden = 0;
  Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 30);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(0, t.ax[k] + t.ay[k]);
  double z[2] = {1, 2};
  transforma_punto2D_dbl(&t, z);
  EXPECT_EQ(t.c2[0], z[0]);
  EXPECT_EQ(t.c2[1], z[1]);
}

TEST(Polinomica2DCodigos, RotationOnlyAndSimilarity) {
  // q = 2 R(0.5) p + shift.
  auto sim = [](double x, double y, double o[2]) {
    o[0] = 10 + 2 * (std::cos(0.5) * x - std::sin(0.5) * y);
    o[1] = 20 + 2 * (std::sin(0.5) * x + std::cos(0.5) * y);
  };
  Datos d = genera(sim, 12, 4);
  Trans_Polinomica2D t;
  t.orden = 1;
  Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 12);
  EXPECT_NEAR(t.ax[0], std::cos(0.5), 1e-13);  // the scale is left out
  EXPECT_NEAR(t.ay[0], std::sin(0.5), 1e-13);
  EXPECT_NEAR(t.ax[1], -std::sin(0.5), 1e-13);
  // Order 6 on an exact similarity: no quadratic terms.
  t.orden = 6;
  Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 12);
  EXPECT_NEAR(t.ax[0], 2 * std::cos(0.5), 1e-10);
  for (int k = 2; k < 5; ++k) {
    EXPECT_NEAR(t.ax[k], 0, 1e-12);
    EXPECT_NEAR(t.ay[k], 0, 1e-12);
  }
}

// Mended: fewer pairs than unknowns leave the polynomial terms at zero, so
// that the transformation is the similarity alone.
TEST(Polinomica2DCodigos, SingularSystemKeepsTheSimilarity) {
  Datos d = genera(cubico, 5, 5);
  Trans_Polinomica2D t;
  t.orden = 7;
  Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 5);
  Hel2Dg g;
  Hel2Dg___ptr_dbl(&g, d.ptrs.data(), 5);
  EXPECT_EQ(g.c2[0], t.c2[0]);
  EXPECT_EQ(g.c2[1], t.c2[1]);
  EXPECT_EQ(g.s * g.cos_theta, t.ax[0]);
  EXPECT_EQ(-(g.s * g.sin_theta), t.ax[1]);
  for (int k = 2; k < 9; ++k) {
    EXPECT_EQ(0, t.ax[k]);
    EXPECT_EQ(0, t.ay[k]);
  }
}

TEST(Polinomica2DCodigos, FloatTwinAgreesWithDouble) {
  for (uint32_t orden : {2u, 3u, 6u}) {
    SCOPED_TRACE(orden);
    Datos d = genera(cuadratico, 30, 6);
    // Float points near the origin keep their digits.
    std::vector<float> pf, qf;
    for (size_t i = 0; i < d.p.size(); ++i) {
      pf.push_back(float(d.p[i] - (i % 2 ? 3000 : 5000)));
      qf.push_back(float(d.q[i] - 4000));
    }
    std::vector<float*> ptrs;
    for (size_t i = 0; i < 30; ++i) {
      ptrs.push_back(&pf[2 * i]);
      ptrs.push_back(&qf[2 * i]);
    }
    Trans_Polinomica2D_fl tf;
    tf.orden = orden;
    Trans_Polinomica2D___puntosxy_fl(&tf, ptrs.data(), 30);
    Trans_Polinomica2D t;
    t.orden = orden;
    Trans_Polinomica2D___puntosxy_dbl(&t, d.ptrs.data(), 30);
    for (size_t i = 0; i < 30; ++i) {
      float xf[2] = {pf[2 * i], pf[2 * i + 1]};
      double xd[2] = {d.p[2 * i], d.p[2 * i + 1]};
      transforma_punto2D_fl(&tf, xf);
      transforma_punto2D_dbl(&t, xd);
      ASSERT_NEAR(xf[0] + 4000.0, xd[0], kTolPosicionFl);
      ASSERT_NEAR(xf[1] + 4000.0, xd[1], kTolPosicionFl);
    }
  }
}

}  // namespace
