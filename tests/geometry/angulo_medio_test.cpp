// Tests of the circular means of angle triples, plain and weighted: a table
// of wrap cases, and tight clusters against atan2 of the summed unit vectors.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "BV2D3D.h"
#include "ayuda_geometria.h"

using namespace prueba;

namespace {

struct Caso {
  const char* nombre;
  std::vector<double> valores;
  double esperado;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(AnguloMedio, TableOfWrapCases) {
  const Caso casos[] = {
      {"across_pi_positive", {3.0, -3.1}, (3.0 + (2 * kPi - 3.1)) / 2},
      {"across_pi_negative", {3.1, -3.0}, (3.1 + (2 * kPi - 3.0)) / 2 - 2 * kPi},
      {"zeros", {0, 0, 0}, 0},
      {"positive_only", {0.1, 0.2, 0.6}, 0.3},
      {"negative_only", {-0.1, -0.5}, -0.3},
      {"small_mixed", {0.1, -0.3}, -0.1},
      {"three_across", {3.0, 3.1, -3.1}, (3.0 + 3.1 + 2 * kPi - 3.1) / 3},
      {"nan_poisons", {0.1, kNaN}, kNaN},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const uint32_t n = uint32_t(c.valores.size());
    std::vector<double> a(3 * n);
    std::vector<float> w(3 * n, 1.0f);
    for (uint32_t i = 0; i < n; ++i) {
      a[3 * i] = c.valores[i];           // omega
      a[3 * i + 1] = 0.5;                // phi constant
      a[3 * i + 2] = -c.valores[i];      // kappa mirrored
    }
    double m[3], mp[3];
    const auto* filas = reinterpret_cast<const double(*)[3]>(a.data());
    EXPECT_EQ(m, Gmedio(m, filas, n));
    EXPECT_EQ(mp, Gmedio_pesos(mp, filas, n, reinterpret_cast<const float(*)[3]>(w.data())));
    if (std::isnan(c.esperado)) {
      EXPECT_TRUE(std::isnan(m[0]));
      EXPECT_TRUE(std::isnan(mp[0]));
      continue;
    }
    EXPECT_NEAR(m[0], c.esperado, 1e-15);
    EXPECT_NEAR(m[1], 0.5, 1e-15);
    EXPECT_NEAR(mp[0], c.esperado, 1e-15);
  }
}

TEST(AnguloMedio, WeightsCountPerAngle) {
  const double a[3][3] = {{3.0, 0.2, 1.0}, {-3.1, 0.4, 2.0}, {-3.0, 0.9, 3.0}};
  const float w[3][3] = {{1, 1, 0}, {3, 1, 1}, {0, 2, 0}};
  double m[3];
  Gmedio_pesos(m, a, 3, w);
  EXPECT_NEAR(m[0], (3.0 + 3 * (2 * kPi - 3.1)) / 4, 1e-14);
  EXPECT_NEAR(m[1], (0.2 + 0.4 + 2 * 0.9) / 4, 1e-15);
  EXPECT_NEAR(m[2], 2.0, 1e-15);  // only the weighted angle counts
  // All weights 0: no group at all, a non-finite mean.
  const float cero[3][3] = {};
  Gmedio_pesos(m, a, 3, cero);
  EXPECT_TRUE(std::isnan(m[0]) && std::isnan(m[1]) && std::isnan(m[2]));
}

// For a tight cluster the unwrap-and-average equals the direction of the
// summed unit vectors up to the cube of the spread.
TEST(AnguloMedio, TightClustersAgreeWithTheVectorMean) {
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> centro(-kPi, kPi), dis(-0.01, 0.01);
  for (int k = 0; k < 200; ++k) {
    const double c = centro(rng);
    double a[7][3];
    double s = 0, co = 0;
    for (auto& t : a) {
      double x = c + dis(rng);
      if (x >= kPi) x -= 2 * kPi;
      if (x < -kPi) x += 2 * kPi;
      t[0] = t[1] = t[2] = x;
      s += std::sin(x);
      co += std::cos(x);
    }
    double m[3];
    Gmedio(m, a, 7);
    double d = m[0] - std::atan2(s, co);
    d -= 2 * kPi * std::round(d / (2 * kPi));
    ASSERT_LT(std::fabs(d), 1e-6) << c;
  }
}

}  // namespace
