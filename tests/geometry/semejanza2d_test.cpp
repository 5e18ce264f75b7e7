// Tests of the 2-D similarity: known similarities recovered, the six layouts
// giving one result, the float twins, the plain form as the inverse map, and
// the rotation against Eigen's umeyama.
#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "BV2D3D.h"
#include "ayuda_geometria.h"

using namespace prueba;

namespace {

// Closed-form sums in double over coordinates of 1e3: a few ulps relative.
constexpr double kTolRelativa = 1e-13;
// The float twins sum n terms of single precision: n FLT_EPSILON relative.
constexpr double kTolFlotante = 64 * FLT_EPSILON;

struct Caso {
  const char* nombre;
  double tx, ty, s, theta;
};

const Caso kCasos[] = {
    {"shift", 10, -5, 1, 0},
    {"turn90_double", 0, 0, 2, kPi / 2},
    {"general", 1234.5, -876.25, 0.731, 2.2},
    {"negative_angle", -3, 7, 1.0001, -0.4},
    {"half_turn", 5, 5, 3, kPi},
};

// n first points in a 1 km square and q = t + s R(theta) p.
void genera(const Caso& c, uint32_t n, std::vector<double>& p, std::vector<double>& q) {
  std::mt19937_64 rng(1103);
  std::uniform_real_distribution<double> u(-500, 500);
  for (uint32_t i = 0; i < n; ++i) {
    const double x = u(rng), y = u(rng);
    p.push_back(x);
    p.push_back(y);
    q.push_back(c.tx + c.s * (std::cos(c.theta) * x - std::sin(c.theta) * y));
    q.push_back(c.ty + c.s * (std::sin(c.theta) * x + std::cos(c.theta) * y));
  }
}

TEST(Semejanza2D, KnownSimilaritiesInAllSixLayouts) {
  const uint32_t n = 13;
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    std::vector<double> p, q;
    genera(c, n, p, q);
    // Records of 40 bytes: only the first two values are points.
    std::vector<double> inter(10 * n, 99), r1(5 * n, 77), r2(5 * n, 55), filas, a1, a2;
    std::vector<double*> ptrs;
    for (uint32_t i = 0; i < n; ++i) {
      std::memcpy(&inter[10 * i], &p[2 * i], 16);
      std::memcpy(&inter[10 * i + 5], &q[2 * i], 16);
      std::memcpy(&r1[5 * i], &p[2 * i], 16);
      std::memcpy(&r2[5 * i], &q[2 * i], 16);
      filas.insert(filas.end(), {p[2 * i], p[2 * i + 1], q[2 * i], q[2 * i + 1]});
      ptrs.push_back(&p[2 * i]);
      ptrs.push_back(&q[2 * i]);
    }
    // Second records at a stride of 24 bytes for the mixed layout.
    std::vector<double> r3(3 * n, 33);
    for (uint32_t i = 0; i < n; ++i) std::memcpy(&r3[3 * i], &q[2 * i], 16);
    Hel2Dg g[6];
    EXPECT_EQ(&g[0], Hel2Dg___g_dbl(&g[0], inter.data(), 40, n));
    EXPECT_EQ(&g[1], Hel2Dg___gg_dbl(&g[1], r1.data(), r2.data(), 40, n));
    EXPECT_EQ(&g[2], Hel2Dg___mixed_dbl(&g[2], r1.data(), 40, r3.data(), 24, n));
    EXPECT_EQ(&g[3], Hel2Dg___p_dbl(&g[3], reinterpret_cast<const double(*)[4]>(filas.data()), n));
    EXPECT_EQ(&g[4], Hel2Dg___pp_dbl(&g[4], reinterpret_cast<const double(*)[2]>(p.data()),
                                     reinterpret_cast<const double(*)[2]>(q.data()), n));
    EXPECT_EQ(&g[5], Hel2Dg___ptr_dbl(&g[5], ptrs.data(), n));
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(g[k].s, c.s, kTolRelativa * c.s);
      EXPECT_NEAR(g[k].cos_theta, std::cos(c.theta), kTolRelativa);
      EXPECT_NEAR(g[k].sin_theta, std::sin(c.theta), kTolRelativa);
      EXPECT_LT(difmax(&g[k].c1[0], &g[0].c1[0], 7), 1e-12);
    }
    // Centroids map onto each other.
    const Hel2Dg& h = g[0];
    EXPECT_NEAR(h.c2[0], c.tx + c.s * (std::cos(c.theta) * h.c1[0] - std::sin(c.theta) * h.c1[1]), 1e-9);
    // The plain form carries every second point back onto its first point.
    Hel2D d;
    EXPECT_EQ(&d, Hel2D___Hel2Dg_dbl(&d, &h));
    for (uint32_t i = 0; i < n; ++i) {
      const double x = d.t[0] + (d.cos_theta * q[2 * i] + d.sin_theta * q[2 * i + 1]) / d.s;
      const double y = d.t[1] + (-d.sin_theta * q[2 * i] + d.cos_theta * q[2 * i + 1]) / d.s;
      ASSERT_NEAR(x, p[2 * i], 1e-9);
      ASSERT_NEAR(y, p[2 * i + 1], 1e-9);
    }
    if (std::strcmp(c.nombre, "shift") == 0) {
      EXPECT_NEAR(d.t[0], -10, 1e-12);
      EXPECT_NEAR(d.t[1], 5, 1e-12);
    }

    // Float twins on the same layouts.
    std::vector<float> pf(p.begin(), p.end()), qf(q.begin(), q.end()), interf(10 * n, 9), filf(filas.begin(), filas.end());
    std::vector<float*> ptrf;
    for (uint32_t i = 0; i < n; ++i) {
      std::memcpy(&interf[10 * i], &pf[2 * i], 8);
      std::memcpy(&interf[10 * i + 5], &qf[2 * i], 8);
      ptrf.push_back(&pf[2 * i]);
      ptrf.push_back(&qf[2 * i]);
    }
    Hel2Dg_fl f[6];
    Hel2Dg___g_fl(&f[0], interf.data(), 20, n);
    Hel2Dg___gg_fl(&f[1], pf.data(), qf.data(), 8, n);
    Hel2Dg___mixed_fl(&f[2], pf.data(), 8, interf.data() + 5, 40, n);
    Hel2Dg___p_fl(&f[3], reinterpret_cast<const float(*)[4]>(filf.data()), n);
    Hel2Dg___pp_fl(&f[4], reinterpret_cast<const float(*)[2]>(pf.data()), reinterpret_cast<const float(*)[2]>(qf.data()), n);
    Hel2Dg___ptr_fl(&f[5], ptrf.data(), n);
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(f[k].s, c.s, kTolFlotante * c.s);
      EXPECT_NEAR(f[k].cos_theta, std::cos(c.theta), kTolFlotante);
      EXPECT_NEAR(f[k].sin_theta, std::sin(c.theta), kTolFlotante);
    }
    Hel2D_fl df;
    Hel2D___Hel2Dg_fl(&df, &f[0]);
    EXPECT_NEAR(df.t[0], d.t[0], kTolFlotante * (1 + std::fabs(h.c1[0]) + std::fabs(h.c2[0]) / c.s) * 10);
  }
}

TEST(Semejanza2D, NoisyRotationMatchesUmeyamaAndScaleIsTheSpreadRatio) {
  std::mt19937_64 rng(77);
  std::normal_distribution<double> ruido(0, 0.5);
  std::vector<double> p, q;
  genera(Caso{"", 100, 200, 1.3, 0.7}, 40, p, q);
  for (double& x : q) x += ruido(rng);
  Eigen::MatrixXd A(2, 40), B(2, 40);
  std::vector<double*> ptrs;
  for (int i = 0; i < 40; ++i) {
    A.col(i) << p[2 * i], p[2 * i + 1];
    B.col(i) << q[2 * i], q[2 * i + 1];
    ptrs.push_back(&p[2 * i]);
    ptrs.push_back(&q[2 * i]);
  }
  const Eigen::MatrixXd T = Eigen::umeyama(A, B, false);
  Hel2Dg g;
  Hel2Dg___ptr_dbl(&g, ptrs.data(), 40);
  EXPECT_NEAR(g.cos_theta, T(0, 0), 1e-13);
  EXPECT_NEAR(g.sin_theta, T(1, 0), 1e-13);
  const Eigen::VectorXd ma = A.rowwise().mean(), mb = B.rowwise().mean();
  const double spread = std::sqrt((B.colwise() - mb).squaredNorm() / (A.colwise() - ma).squaredNorm());
  EXPECT_NEAR(g.s, spread, 1e-13);
}

}  // namespace
