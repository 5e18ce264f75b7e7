// Tests of the 3-D similarity: known similarities over all tilts and set
// sizes, noisy and coplanar sets against Eigen's umeyama, the in-place and
// cofactor outputs, the float twin and the out-of-memory result.
#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "BV2D3D.h"
#include "ayuda_geometria.h"
#include "bvcrt_memoria.h"

using namespace prueba;

namespace {

// Rotation from the closed-form start (exact data): a few roundings of the
// coordinates relative to their spread.
constexpr double kTolRotacionExacta = 1e-12;
// Rotation after refinement from the vertical start: the increments are
// single precision, so the last one leaves about FLT_EPSILON rad.
constexpr double kTolRotacionFlotante = 4 * FLT_EPSILON;
// Noisy sets: the float sums of the last refinement step cancel to about
// n FLT_EPSILON of their terms; the optimum itself is unique.
constexpr double kTolRotacionRuido = 1e-6;
// Centroids and scale are closed form in double, coordinates of 1 km.
constexpr double kTolCoordenada = 1e-9;  // m
// The second set lies 4.4e6 m from the origin: centring leaves about 1e-9 m
// of rounding on a spread of 1 km.
constexpr double kTolEscala = 2e-12;
// The cofactor comes from single-precision sums of about 20 terms of 1e5 m^2
// and their 3x3 inverse: about 1e-4 of its largest element.
constexpr double kTolCofactor = 1e-4;

struct Conjunto {
  std::vector<double> p, q;  // 3n each
  std::vector<double*> ptrs;
  void enlaza() {
    ptrs.clear();
    for (size_t i = 0; i < p.size() / 3; ++i) {
      ptrs.push_back(&p[3 * i]);
      ptrs.push_back(&q[3 * i]);
    }
  }
};

// A synthetic pair set: n points in a box of half sizes (h, h, hz), mapped by
// q = c2 + s R (p - c) and Gaussian noise of standard deviation `ruido` (m).
struct Generacion {
  uint32_t n;
  double s = 1;       // scale
  double h = 100;     // horizontal half size of the box, m
  double hz = 10;     // vertical half size, m
  double ruido = 0;   // m
};

Conjunto genera(std::mt19937_64& rng, const Mat& R, const Generacion& o) {
  const uint32_t n = o.n;
  const double s = o.s, h = o.h, hz = o.hz, ruido = o.ruido;
  std::uniform_real_distribution<double> u(-1, 1);
  std::normal_distribution<double> g(0, ruido > 0 ? ruido : 1);
  const double t[3] = {4.5e5, 4.4e6, 800}, c[3] = {1200, -300, 50};
  Conjunto k;
  for (uint32_t i = 0; i < n; ++i) {
    const double x[3] = {h * u(rng), h * u(rng), hz * u(rng)};
    double y[3];
    for (int a = 0; a < 3; ++a) {
      y[a] = t[a] + s * (R[3 * a] * x[0] + R[3 * a + 1] * x[1] + R[3 * a + 2] * x[2]);
      if (ruido > 0) y[a] += g(rng);
    }
    for (int a = 0; a < 3; ++a) {
      k.p.push_back(x[a] + c[a]);
      k.q.push_back(y[a]);
    }
  }
  k.enlaza();
  return k;
}

// Rotation tilted by `tilt` from the vertical about a random horizontal
// axis, after a random turn about the vertical.
Mat rotacion_inclinada(std::mt19937_64& rng, double tilt) {
  std::uniform_real_distribution<double> u(-kPi, kPi);
  const double az = u(rng);
  const Eigen::Vector3d eje(std::cos(az), std::sin(az), 0);
  return mul(de_eigen(Eigen::AngleAxisd(tilt, eje).toRotationMatrix()), Rz(u(rng)));
}

// Independent reference: Umeyama's SVD solution.
Mat umeyama_R(const Conjunto& k) {
  const int n = int(k.p.size() / 3);
  Eigen::Matrix3Xd A(3, n), B(3, n);
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      A(a, i) = k.p[3 * i + a];
      B(a, i) = k.q[3 * i + a];
    }
  const Eigen::Matrix4d T = Eigen::umeyama(A, B, false);
  return de_eigen(T.block<3, 3>(0, 0));
}

double razon_dispersiones(const Conjunto& k) {
  const size_t n = k.p.size() / 3;
  double mp[3] = {0, 0, 0}, mq[3] = {0, 0, 0};
  for (size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      mp[a] += k.p[3 * i + a] / n;
      mq[a] += k.q[3 * i + a] / n;
    }
  double sp = 0, sq = 0;
  for (size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      sp += (k.p[3 * i + a] - mp[a]) * (k.p[3 * i + a] - mp[a]);
      sq += (k.q[3 * i + a] - mq[a]) * (k.q[3 * i + a] - mq[a]);
    }
  return std::sqrt(sq / sp);
}

TEST(Semejanza3D, RecoversKnownSimilaritiesOverAllTilts) {
  std::mt19937_64 rng(3107);
  const double tilts[] = {0, 0.05, 0.3, 0.8, 1.5, 2.5, kPi - 0.01};
  const uint32_t ns[] = {3, 4, 8, 9, 50};
  for (double tilt : tilts)
    for (uint32_t n : ns)
      for (uint32_t lineal : {0u, 1u})
        for (int rep = 0; rep < 10; ++rep) {
          SCOPED_TRACE(testing::Message() << "tilt " << tilt << " n " << n << " linear " << lineal);
          const Mat R = rotacion_inclinada(rng, tilt);
          Conjunto k = genera(rng, R, {.n = n, .s = 1.7, .h = 1000, .hz = 300});
          Hel3Dg h;
          CofactorGiros cof;
          ASSERT_EQ(BV2D3D_OK, Hel3Dg___ptr_dbl(k.ptrs.data(), n, &h, lineal, 0, &cof));
          const double tol = (lineal && n >= 9) ? kTolRotacionExacta : kTolRotacionFlotante;
          ASSERT_LT(difmax(h.R, R.data()), tol);
          ASSERT_NEAR(h.s, 1.7, kTolEscala);
          ASSERT_LT(error_ortonormal(h.R), 4 * FLT_EPSILON);
          // Every first point is carried onto its second point.
          ASSERT_EQ(cof.q[1], cof.q[3]);
          ASSERT_EQ(cof.q[2], cof.q[6]);
          ASSERT_EQ(cof.q[5], cof.q[7]);
          for (uint32_t i = 0; i < n; ++i)
            for (int a = 0; a < 3; ++a) {
              double y = h.c2[a];
              for (int b = 0; b < 3; ++b) y += h.s * h.R[3 * a + b] * (k.p[3 * i + b] - h.c1[b]);
              ASSERT_NEAR(y, k.q[3 * i + a], 1700 * 1000 * (lineal && n >= 9 ? 1e-14 : 4 * FLT_EPSILON) + kTolCoordenada);
            }
        }
}

// Each row a case that the vertical or the linear start alone got wrong.
struct CasoDificil {
  const char* nombre;
  uint32_t n;
  double tilt, hz, ruido;
  uint32_t lineal;
};

void PrintTo(const CasoDificil& c, std::ostream* os) { *os << c.nombre; }

class Semejanza3DDificil : public testing::TestWithParam<CasoDificil> {};

TEST_P(Semejanza3DDificil, MatchesUmeyama) {
  const CasoDificil& c = GetParam();
  std::mt19937_64 rng(42);
  for (int rep = 0; rep < 40; ++rep) {
    SCOPED_TRACE(rep);
    const Mat R = rotacion_inclinada(rng, c.tilt);
    Conjunto k = genera(rng, R, {.n = c.n, .s = 0.98, .h = 1000, .hz = c.hz, .ruido = c.ruido});
    const Mat ref = umeyama_R(k);
    Hel3Dg h;
    ASSERT_EQ(BV2D3D_OK, Hel3Dg___ptr_dbl(k.ptrs.data(), c.n, &h, c.lineal, 0, nullptr));
    const double tol = c.ruido > 0 ? kTolRotacionRuido : (c.lineal ? kTolRotacionExacta : kTolRotacionFlotante);
    ASSERT_LT(difmax(h.R, ref.data()), tol);
    ASSERT_NEAR(h.s, razon_dispersiones(k), kTolEscala);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Semejanza3DDificil,
    testing::Values(CasoDificil{"coplanar_lineal", 12, 0.0, 0.0, 0.0, 1},
                    CasoDificil{"coplanar_inclinado_lineal", 12, 0.4, 0.0, 0.0, 1},
                    CasoDificil{"casi_coplanar_ruido_lineal", 12, 0.0, 0.01, 0.05, 1},
                    CasoDificil{"inclinado_08_n4", 4, 0.8, 300, 0.0, 0},
                    CasoDificil{"inclinado_15_n4", 4, 1.5, 300, 0.0, 0},
                    CasoDificil{"inclinado_15_n50", 50, 1.5, 300, 0.0, 0},
                    CasoDificil{"inclinado_25_n8_lineal", 8, 2.5, 300, 0.0, 1},
                    CasoDificil{"inclinado_25_n50", 50, 2.5, 300, 0.0, 0},
                    CasoDificil{"ruido_vertical", 30, 0.02, 300, 0.05, 0},
                    CasoDificil{"ruido_inclinado", 30, 1.2, 300, 0.05, 0}),
    [](const testing::TestParamInfo<CasoDificil>& i) { return std::string(i.param.nombre); });

TEST(Semejanza3D, EdgeCases) {
  std::mt19937_64 rng(5);
  // Identical sets: s = 1, R = I.
  {
    const Mat I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Conjunto k = genera(rng, I, {.n = 6});
    k.q = k.p;
    k.enlaza();
    Hel3Dg h;
    ASSERT_EQ(0, Hel3Dg___ptr_dbl(k.ptrs.data(), 6, &h, 0, 0, nullptr));
    EXPECT_EQ(1, h.s);
    EXPECT_LT(difmax(h.R, I.data()), DBL_EPSILON);  // nothing to rotate: the identity itself
  }
  // 30 degrees about the vertical, scale 2, shift: exact from the start.
  {
    const Mat R = Rz(kPi / 6);
    Conjunto k = genera(rng, R, {.n = 5, .s = 2});
    Hel3Dg h;
    ASSERT_EQ(0, Hel3Dg___ptr_dbl(k.ptrs.data(), 5, &h, 0, 0, nullptr));
    EXPECT_LT(difmax(h.R, R.data()), kTolRotacionExacta);
    EXPECT_NEAR(h.s, 2, kTolEscala);
  }
  // No pairs: nothing to read, non-finite values, no crash.
  {
    Hel3Dg h;
    ASSERT_EQ(0, Hel3Dg___ptr_dbl(nullptr, 0, &h, 1, 0, nullptr));
    EXPECT_FALSE(std::isfinite(h.s));
  }
  // 90 degrees about a horizontal axis with the linear start, n = 9.
  {
    const Mat R = Rx(kPi / 2);
    Conjunto k = genera(rng, R, {.n = 9, .hz = 50});
    Hel3Dg h;
    ASSERT_EQ(0, Hel3Dg___ptr_dbl(k.ptrs.data(), 9, &h, 1, 0, nullptr));
    EXPECT_LT(difmax(h.R, R.data()), kTolRotacionExacta);
  }
}

TEST(Semejanza3D, InPlaceLeavesCentredPointsAndCofactorIsTheInverseNormal) {
  std::mt19937_64 rng(6);
  const Mat R = rotacion_inclinada(rng, 0.2);
  Conjunto k = genera(rng, R, {.n = 20, .s = 1.1, .h = 500, .hz = 100, .ruido = 0.02});
  const Conjunto antes = k;
  Hel3Dg h, h2;
  CofactorGiros cof, cof2;
  ASSERT_EQ(0, Hel3Dg___ptr_dbl(k.ptrs.data(), 20, &h, 1, 0, &cof));
  EXPECT_EQ(antes.p, k.p);  // in_place = 0 only reads
  ASSERT_EQ(0, Hel3Dg___ptr_dbl(k.ptrs.data(), 20, &h2, 1, 1, &cof2));
  EXPECT_LT(difmax(h.R, h2.R), kTolRotacionExacta);
  for (size_t i = 0; i < 20; ++i)
    for (int a = 0; a < 3; ++a) {
      ASSERT_NEAR(k.p[3 * i + a], antes.p[3 * i + a] - h.c1[a], kTolCoordenada);
      ASSERT_NEAR(k.q[3 * i + a], antes.q[3 * i + a] - h.c2[a], kTolCoordenada);
    }
  // The cofactor is the inverse of N = sum (q.r) I - (q r^T + r q^T)/2 at
  // the result, r = R p (centred), evaluated here in double.
  Eigen::Matrix3d N = Eigen::Matrix3d::Zero();
  const Eigen::Matrix3d Re = eig(h.R);
  for (size_t i = 0; i < 20; ++i) {
    const Eigen::Vector3d p(k.p[3 * i], k.p[3 * i + 1], k.p[3 * i + 2]);
    const Eigen::Vector3d q(k.q[3 * i], k.q[3 * i + 1], k.q[3 * i + 2]);
    const Eigen::Vector3d r = Re * p;
    N += q.dot(r) * Eigen::Matrix3d::Identity() - 0.5 * (q * r.transpose() + r * q.transpose());
  }
  const Eigen::Matrix3d Q = N.inverse();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(cof.q[3 * i + j], cof.q[3 * j + i]);
      EXPECT_NEAR(cof.q[3 * i + j], Q(i, j), kTolCofactor * Q.cwiseAbs().maxCoeff());
    }
}

TEST(Semejanza3D, FloatTwinAgreesWithDouble) {
  std::mt19937_64 rng(8);
  for (uint32_t lineal : {0u, 1u})
  for (double tilt : {0.1, 1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "tilt " << tilt << " linear " << lineal);
    const Mat R = rotacion_inclinada(rng, tilt);
    Conjunto k = genera(rng, R, {.n = 15, .s = 1.3, .hz = 30});
    // Small coordinates, so that the float points carry about 7 digits.
    std::vector<float> pf, qf;
    for (size_t i = 0; i < k.p.size(); ++i) {
      pf.push_back(float(k.p[i] - 1000));
      qf.push_back(float(k.q[i] - k.q[i % 3]));
    }
    std::vector<float*> ptrs;
    std::vector<double> pd(pf.begin(), pf.end()), qd(qf.begin(), qf.end());
    std::vector<double*> ptrsd;
    for (size_t i = 0; i < 15; ++i) {
      ptrs.push_back(&pf[3 * i]);
      ptrs.push_back(&qf[3 * i]);
      ptrsd.push_back(&pd[3 * i]);
      ptrsd.push_back(&qd[3 * i]);
    }
    Hel3Dg_fl hf;
    Hel3Dg hd;
    ASSERT_EQ(0, Hel3Dg___ptr_fl(ptrs.data(), 15, &hf, lineal, 0, nullptr));
    ASSERT_EQ(0, Hel3Dg___ptr_dbl(ptrsd.data(), 15, &hd, lineal, 0, nullptr));
    // Float sums over 15 points of coordinates a few hundred units across:
    // the rotation agrees to some tens of FLT_EPSILON.
    EXPECT_LT(difmax(hf.R, hd.R), 64 * FLT_EPSILON);
    EXPECT_NEAR(hf.s, hd.s, 16 * FLT_EPSILON * hd.s);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(hf.c1[a], hd.c1[a], 8 * FLT_EPSILON * 1000);
  }
}

TEST(Semejanza3D, OutOfMemoryWritesNothing) {
  std::mt19937_64 rng(9);
  Conjunto k = genera(rng, Rz(0.3), {.n = 10});
  Hel3Dg h;
  for (double& x : h.R) x = -7;
  h.s = -7;
  CofactorGiros cof;
  for (float& x : cof.q) x = -7;
  bvcrt_falla_asignacion(1, 0);
  const int32_t r = Hel3Dg___ptr_dbl(k.ptrs.data(), 10, &h, 1, 0, &cof);
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(BV2D3D_SIN_MEMORIA, r);
  EXPECT_EQ(-7, h.s);
  EXPECT_EQ(-7, h.R[4]);
  EXPECT_EQ(-7, cof.q[0]);
  // The work array is the only allocation, and in place there is none.
  bvcrt_falla_asignacion(0, 0);
  ASSERT_EQ(0, Hel3Dg___ptr_dbl(k.ptrs.data(), 10, &h, 0, 0, &cof));
  EXPECT_EQ(1u, bvcrt_cuenta_asignaciones());
  // In place needs no allocation: the hook does not reach it.
  bvcrt_falla_asignacion(1, 1);
  const int32_t r2 = Hel3Dg___ptr_dbl(k.ptrs.data(), 10, &h, 1, 1, &cof);
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(BV2D3D_OK, r2);
}

}  // namespace
