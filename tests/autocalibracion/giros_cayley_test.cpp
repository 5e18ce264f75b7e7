// Tests of the polar <-> Cayley conversions (round trips over the whole turn,
// against std::complex) and of the small-rotation increment.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <numbers>

#include "giros_cayley.h"

namespace {

constexpr double kTolDbl = 1e-12;
constexpr float kTolFl = 64 * FLT_EPSILON;

// Regression: theta beyond +-pi/2 (|z| > 1) came back off by pi through a
// plain arctangent of the ratio.
TEST(GirosCayley, RoundTripOverTheWholeTurn) {
  for (double rho : {0.4, 1.0, 2.5})
    for (double theta : {-3.0, -2.0, -1.0, 0.0, 0.5, 1.7, 2.9}) {
      SCOPED_TRACE(::testing::Message() << "rho " << rho << " theta " << theta);
      double z[2], p[2];
      polar_a_cayley_dbl(rho, theta, z);
      const std::complex<double> w = std::polar(rho, theta), esperado = (w - 1.0) / (w + 1.0);
      EXPECT_NEAR(z[0], esperado.real(), kTolDbl);
      EXPECT_NEAR(z[1], esperado.imag(), kTolDbl);
      cayley_a_polar_dbl(z[0], z[1], p);
      EXPECT_NEAR(p[0], rho, kTolDbl);
      EXPECT_NEAR(p[1], theta, kTolDbl);
      float zf[2], pf[2];
      polar_a_cayley(static_cast<float>(rho), static_cast<float>(theta), zf);
      cayley_a_polar(zf[0], zf[1], pf);
      EXPECT_NEAR(pf[0], rho, kTolFl * 10);
      EXPECT_NEAR(pf[1], theta, kTolFl * 10);
    }
}

TEST(GirosCayley, SmallRotationIncrement) {
  double v[2] = {0.3, -0.7}, d[2];
  incremento_giro_pequeno_dbl(0.0, 0.0, v, d);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 0.0);
  const double a = 0.01, b = -0.02, k = std::sqrt(1 - a * a - b * b);
  incremento_giro_pequeno_dbl(a, b, v, d);
  EXPECT_NEAR(d[0], ((1 - k + a) * v[0] + b * v[1]) / k, kTolDbl);
  EXPECT_NEAR(d[1], (b * v[0] - a * v[1] + (1 - k) * v[1]) / k, kTolDbl);
  double w[2] = {v[0], v[1]};
  EXPECT_EQ(aplica_giro_pequeno_dbl(a, b, w), w);
  EXPECT_NEAR(w[0], v[0] + d[0], kTolDbl);
  EXPECT_NEAR(w[1], v[1] + d[1], kTolDbl);
  float vf[2] = {0.3f, -0.7f};
  aplica_giro_pequeno(0.01f, -0.02f, vf);
  EXPECT_NEAR(vf[0], w[0], kTolFl);
  EXPECT_NEAR(vf[1], w[1], kTolFl);
}

}  // namespace
