// The weighted estimators on error-free sets (the true similarity whatever
// the rotation, scale, translation and weights), against an independent
// closed-form weighted solution on noisy sets, on a few points with large
// tilts (right or refused), and on degenerate geometry.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BVcrt.h"
#include "escena_semejanza.h"
#include "estimacion.h"
#include "procrustes_prueba.h"

using namespace ptransform;
using prueba::Procrustes;
using prueba::Similitud;

namespace {

// Agreement on error-free data: the estimators iterate until the increment
// is below 1e-8 rad and converge quadratically there, so what is left is the
// rounding of double sums (rotation elements and relative scale to 1e-10;
// coordinates to 1e-6 m at distances of 10^6 m and blocks of 10 km).
constexpr double kTolGiro = 1e-10;
constexpr double kTolEscala = 1e-10;
constexpr double kTolCoordenada = 1e-6;  // m

struct Datos {
  std::vector<double> x2, x1;  // 3 per pair
  std::vector<ParElementos> pares;
  std::vector<float> var_trf, var_ref;  // 3 per pair (X, Y, Z variances)
  std::vector<const float*> pT, pR;
  void enlaza() {
    const size_t n = x2.size() / 3;
    pares.resize(n);
    pT.resize(n);
    pR.resize(n);
    for (size_t i = 0; i < n; ++i) {
      pares[i] = {&x2[3 * i], &x1[3 * i]};
      pT[i] = &var_trf[3 * i];
      pR[i] = &var_ref[3 * i];
    }
  }
  uint32_t n() const { return uint32_t(x2.size() / 3); }
};

// n points of a block of `ancho` metres (heights over `alto`) around `origen`,
// X1 = T(X2), each pair with its own plan and height variances (a spread of
// 1:100 between the pairs, plan and height independent).
Datos datos(uint32_t n, const Similitud& T, double ancho, double alto, const double origen[3], uint32_t semilla,
            bool isotropos = false) {
  std::mt19937_64 rng(semilla);
  std::uniform_real_distribution<double> u(-0.5, 0.5), f(0.1, 1.0);
  Datos d;
  for (uint32_t i = 0; i < n; ++i) {
    double a[3] = {origen[0] + ancho * u(rng), origen[1] + ancho * u(rng), origen[2] + alto * u(rng)};
    double b[3];
    prueba::aplica(T, a, b);
    d.x2.insert(d.x2.end(), a, a + 3);
    d.x1.insert(d.x1.end(), b, b + 3);
    const float sp = float(0.01 * f(rng)), sh = isotropos ? sp : float(0.03 * f(rng));
    const float tp = float(0.02 * f(rng)), th = isotropos ? tp : float(0.05 * f(rng));
    d.var_ref.insert(d.var_ref.end(), {sp * sp, 123.0f, sh * sh});  // Y is never read
    d.var_trf.insert(d.var_trf.end(), {tp * tp, 456.0f, th * th});
  }
  d.enlaza();
  return d;
}

Similitud similitud(double ax, double ay, double az, double angulo, double l, double tx, double ty, double tz) {
  Similitud T;
  prueba::rotacion_eje(ax, ay, az, angulo, T.R);
  T.l = l;
  T.t[0] = tx, T.t[1] = ty, T.t[2] = tz;
  return T;
}

// The estimate (kernel order: c1 = CG2, c2 = CG1) reproduces X1 = T(X2) for
// every pair, and its R and l are T's. A few random points can lie close to a
// line, which leaves the rotation about it less determined by the rounding of
// the coordinates: `holgura` widens the rotation and scale tolerances then.
void compara_exacto(const Hel3Dg& h, const Similitud& T, const Datos& d, double holgura = 1) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(h.R[k], T.R[k], holgura * kTolGiro) << k;
  EXPECT_NEAR(h.s / T.l, 1.0, holgura * kTolEscala);
  for (uint32_t i = 0; i < d.n(); ++i) {
    const double* a = &d.x2[3 * i];
    for (int j = 0; j < 3; ++j) {
      double y = h.c2[j];
      for (int k = 0; k < 3; ++k) y += h.s * h.R[3 * j + k] * (a[k] - h.c1[k]);
      EXPECT_NEAR(y, d.x1[3 * i + j], kTolCoordenada) << i << " " << j;
    }
  }
}

struct CasoExacto {
  const char* nombre;
  Similitud T;
  uint32_t n;
  double ancho, alto;
};

std::vector<CasoExacto> casos_exactos() {
  const double pi = std::numbers::pi;
  return {
      {"kappa_only", similitud(0, 0, 1, 0.7, 1.0, 1e6, 4.1e6, 500), 20, 2000, 300},
      {"small_tilt", similitud(0.3, -0.2, 1, 0.05, 1.0002, -1e6, 4.1e6, -20), 50, 5000, 200},
      {"tilt_30deg", similitud(1, 0.4, 0.2, pi / 6, 0.3, 1e6, 1e6, 1e6), 9, 1000, 400},
      {"beyond_90deg_tilted_axis", similitud(1, 1, 0.3, 2.2, 3.0, 500, -1e6, 40), 12, 800, 500},
      {"half_turn", similitud(0.2, 1, 0.1, pi - 0.01, 2.5, 1e6, 4.1e6, 0), 30, 3000, 3000},
      {"flat_block_omega_100gon", similitud(1, 0, 0, pi / 2, 1.5, 4e5, 4.1e6, 2000), 25, 4000, 0.5},
      {"three_points_tilted", similitud(0.5, -1, 0.7, 1.9, 0.7, 1e6, 4.1e6, 300), 3, 600, 100},
      {"five_points_60deg_omega", similitud(1, 0, 0, pi / 3, 1.0, 1e6, 4.1e6, 100), 5, 1500, 50},
  };
}

class Exacto : public testing::TestWithParam<CasoExacto> {};

TEST_P(Exacto, EveryPathRecoversTheSimilarity) {
  const CasoExacto& c = GetParam();
  const double origen[3] = {512000, 4123000, 800};
  // Both files weighted (small rotations with the closed-form start and with
  // the vertical start, and the large-rotation estimator), one file weighted,
  // one weight per element.
  for (int camino = 0; camino < 5; ++camino) {
    SCOPED_TRACE(camino);
    Datos d = datos(c.n, c.T, c.ancho, c.alto, origen, 7 + camino);
    const Datos original = d;
    Hel3Dg h{};
    float cof[16];
    int r;
    switch (camino) {
      case 0: r = ajusta_semejanza3D(d.pares.data(), d.n(), &h, 1, cof, d.pT.data(), d.pR.data(), 0); break;
      case 1: r = ajusta_semejanza3D(d.pares.data(), d.n(), &h, 0, cof, nullptr, d.pT.data(), 1); break;
      case 2: r = ajusta_semejanza3D(d.pares.data(), d.n(), &h, 0, cof, nullptr, d.pR.data(), 0); break;
      case 3:
        r = ajusta_semejanza3D_giros_grandes(d.pares.data(), d.n(), &h, 0, cof, nullptr, d.pT.data(), d.pR.data(), 1);
        break;
      default: {
        // Fixed scale on data whose scale is 1.
        Similitud T1 = c.T;
        T1.l = 1.0;
        d = datos(c.n, T1, c.ancho, c.alto, origen, 11);
        r = ajusta_semejanza3D_giros_grandes(d.pares.data(), d.n(), &h, 1, cof, nullptr, d.pT.data(), d.pR.data(), 0);
        ASSERT_EQ(r, kEstimacionBien);
        EXPECT_EQ(h.s, 1.0);
        // In place: the pairs are now reduced; the check uses the record only.
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(h.R[k], T1.R[k], kTolGiro);
        EXPECT_EQ(cof[0], 1.0f);  // the fixed scale's row and column
        EXPECT_EQ(cof[1], 0.0f);
        EXPECT_EQ(cof[4], 0.0f);
        continue;
      }
    }
    ASSERT_EQ(r, kEstimacionBien);
    compara_exacto(h, c.T, original);
  }
}

INSTANTIATE_TEST_SUITE_P(Semejanza, Exacto, testing::ValuesIn(casos_exactos()),
                         [](const testing::TestParamInfo<CasoExacto>& i) { return std::string(i.param.nombre); });

// Weighted Procrustes (procrustes_prueba.h) on the pairs of `d`.
Procrustes procrustes(const Datos& d, const std::vector<double>& w) {
  return prueba::procrustes(d.x1.data(), d.x2.data(), d.n(), w);
}

TEST(Semejanza, IsotropicWeightsAgreeWithWeightedProcrustes) {
  const double origen[3] = {4e5, 4.1e6, 600};
  std::mt19937_64 rng(3);
  std::normal_distribution<double> g(0, 1);
  for (double angulo : {0.02, 0.4, 1.4, 2.8}) {
    SCOPED_TRACE(angulo);
    Datos d = datos(40, similitud(0.4, 0.3, 1, angulo, 1.3, 1e5, 2e5, 10), 3000, 300, origen, 5, true);
    for (size_t k = 0; k < d.x1.size(); ++k) d.x1[k] += 0.05 * g(rng);  // noise well above the rounding
    std::vector<double> w(d.n());
    for (uint32_t i = 0; i < d.n(); ++i) w[i] = double(1.0f / d.var_ref[3 * i]);  // the weights as the estimator forms them
    const Procrustes p = procrustes(d, w);
    Hel3Dg h{};
    ASSERT_EQ(ajusta_semejanza3D(d.pares.data(), d.n(), &h, 0, nullptr, nullptr, d.pR.data(), 1), kEstimacionBien);
    // The weights pass through single precision; the rest is double.
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(h.c2[i], p.c1(i), 1e-6);
      EXPECT_NEAR(h.c1[i], p.c2(i), 1e-6);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(h.R[3 * i + j], p.R(i, j), 1e-9);
    }
    EXPECT_NEAR(h.s, p.l, 1e-9);
  }
}

TEST(Semejanza, AnisotropicWeightsAgreeWithinTheNoise) {
  // With different plan and height weights the estimate is the weighted
  // least-squares rotation of its own centroids; a closed form with one
  // weight per element differs from it at the level of the noise.
  const double origen[3] = {4e5, 4.1e6, 600};
  std::mt19937_64 rng(4);
  std::normal_distribution<double> g(0, 1);
  Datos d = datos(60, similitud(0.4, 0.3, 1, 0.3, 0.9, 1e5, 2e5, 10), 2000, 200, origen, 6);
  for (uint32_t i = 0; i < d.n(); ++i)
    for (int j = 0; j < 3; ++j) d.x1[3 * i + j] += std::sqrt(d.var_ref[3 * i + (j == 2 ? 2 : 0)]) * g(rng);
  std::vector<double> w(d.n());
  for (uint32_t i = 0; i < d.n(); ++i) w[i] = (2.0 / d.var_ref[3 * i] + 1.0 / d.var_ref[3 * i + 2]) / 3.0;
  const Procrustes p = procrustes(d, w);
  Hel3Dg h{};
  ASSERT_EQ(ajusta_semejanza3D(d.pares.data(), d.n(), &h, 0, nullptr, nullptr, d.pR.data(), 0), kEstimacionBien);
  // Noise of ~1 cm over 2 km: rotations agree to a few 1e-6 rad.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(h.R[3 * i + j], p.R(i, j), 2e-5);
  EXPECT_NEAR(h.s, p.l, 1e-9);  // same centroids and scale formula
}

TEST(Semejanza, FewPointsWithLargeTiltsAreRightOrRefused) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-1, 1);
  const double origen[3] = {512000, 4123000, 100};
  int bien = 0;
  for (int caso = 0; caso < 300; ++caso) {
    const uint32_t n = 3 + caso % 6;
    Similitud T = similitud(u(rng), u(rng), u(rng), 3.1 * std::fabs(u(rng)), 0.3 + 2.7 * (u(rng) + 1) / 2, 1e6, 4e6, 0);
    Datos d = datos(n, T, 1000, 200, origen, 100 + caso);
    for (int camino = 0; camino < 3; ++camino) {
      Hel3Dg h{};
      int r = camino == 0   ? ajusta_semejanza3D(d.pares.data(), n, &h, 0, nullptr, d.pT.data(), d.pR.data(), 0)
              : camino == 1 ? ajusta_semejanza3D(d.pares.data(), n, &h, 0, nullptr, nullptr, d.pR.data(), 0)
                            : ajusta_semejanza3D_giros_grandes(d.pares.data(), n, &h, 0, nullptr, nullptr,
                                                               d.pT.data(), d.pR.data(), 1);
      if (r == kEstimacionBien) {
        ++bien;
        SCOPED_TRACE(testing::Message() << "case " << caso << " path " << camino);
        // 1e-7 rad is far below any wrong solution and above the conditioning of three points.
        compara_exacto(h, T, d, 1000);
      } else {
        EXPECT_TRUE(r == kEstimacionNoConverge || r == kEstimacionDegenerada) << r;
      }
    }
  }
  EXPECT_GT(bien, 850) << bien;  // refusals are the exception on error-free data (none today)
}

TEST(Semejanza, DegenerateGeometryIsRefused) {
  Datos d = datos(6, similitud(0, 0, 1, 0.3, 1, 0, 0, 0), 100, 10, std::array<double, 3>{0, 0, 0}.data(), 1);
  for (uint32_t i = 0; i < d.n(); ++i)  // all on one line in the file to transform
    for (int j = 0; j < 3; ++j) d.x2[3 * i + j] = (j + 1) * double(i);
  Hel3Dg h{};
  EXPECT_EQ(ajusta_semejanza3D(d.pares.data(), d.n(), &h, 0, nullptr, d.pT.data(), d.pR.data(), 0),
            kEstimacionDegenerada);
  EXPECT_EQ(ajusta_semejanza3D_giros_grandes(d.pares.data(), d.n(), &h, 0, nullptr, nullptr, d.pT.data(),
                                             d.pR.data(), 1),
            kEstimacionDegenerada);
  for (double& v : d.x2) v = 5.0;  // all coincident
  EXPECT_EQ(ajusta_semejanza3D(d.pares.data(), d.n(), &h, 0, nullptr, nullptr, d.pR.data(), 1),
            kEstimacionDegenerada);
  d.x2[0] = std::nan("");
  EXPECT_EQ(ajusta_semejanza3D(d.pares.data(), d.n(), &h, 0, nullptr, nullptr, d.pR.data(), 1),
            kEstimacionDegenerada);
}

TEST(Semejanza, InPlaceReductionAndUnreadValues) {
  const double origen[3] = {1e6, 4.1e6, 0};
  Datos d = datos(15, similitud(1, 2, 3, 0.2, 1.1, 3, 4, 5), 500, 50, origen, 2);
  std::mt19937_64 rng(1);
  std::normal_distribution<double> g(0, 0.01);
  for (double& v : d.x1) v += g(rng);
  const std::vector<double> x2 = d.x2, x1 = d.x1;
  Hel3Dg a{}, b{};
  float ca[9], cb[9];
  ASSERT_EQ(ajusta_semejanza3D(d.pares.data(), d.n(), &a, 0, ca, d.pT.data(), d.pR.data(), 0), kEstimacionBien);
  EXPECT_EQ(d.x2, x2);  // not reduced: bit for bit as given
  EXPECT_EQ(d.x1, x1);
  // The Y variance is never read.
  for (uint32_t i = 0; i < d.n(); ++i) d.var_ref[3 * i + 1] = d.var_trf[3 * i + 1] = 1e9f;
  ASSERT_EQ(ajusta_semejanza3D(d.pares.data(), d.n(), &b, 1, cb, d.pT.data(), d.pR.data(), 0), kEstimacionBien);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(std::memcmp(ca, cb, sizeof ca), 0);
  for (uint32_t i = 0; i < d.n(); ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(d.x2[3 * i + j], x2[3 * i + j] - a.c1[j]);
      EXPECT_EQ(d.x1[3 * i + j], x1[3 * i + j] - a.c2[j]);
    }
}

TEST(Semejanza, OutOfMemoryWritesNothing) {
  const double origen[3] = {0, 0, 0};
  Datos d = datos(10, similitud(1, 0, 0, 0.1, 1, 0, 0, 0), 100, 10, origen, 3);
  const std::vector<double> x2 = d.x2;
  for (int camino = 0; camino < 2; ++camino)
    for (uint64_t k = 1; k <= 3; ++k) {
      Hel3Dg h;
      std::memset(&h, 0x55, sizeof h);
      bvcrt_falla_asignacion(k, 0);
      const int r = camino ? ajusta_semejanza3D_giros_grandes(d.pares.data(), d.n(), &h, 0, nullptr, nullptr,
                                                              d.pT.data(), d.pR.data(), 1)
                           : ajusta_semejanza3D(d.pares.data(), d.n(), &h, 0, nullptr, d.pT.data(), d.pR.data(), 0);
      const uint64_t usadas = bvcrt_cuenta_asignaciones();
      bvcrt_falla_asignacion(0, 0);
      if (k > usadas) {
        EXPECT_EQ(r, kEstimacionBien);
        break;
      }
      EXPECT_EQ(r, kEstimacionSinMemoria) << camino << " " << k;
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(&h)[0], 0x55);
      EXPECT_EQ(d.x2, x2);
    }
}

}  // namespace
