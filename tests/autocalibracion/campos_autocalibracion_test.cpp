// Tests of the general self-calibration terms: the harmonics against their
// polar forms, the fields against complex products computed here in double,
// and the image centre, where the terms once gave NaN.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <random>

#include "armonicos_autocalibracion.h"
#include "campos_autocalibracion.h"
#include "polinomios_autocalibracion.h"

namespace {

// Single-precision products of a few factors of size <= 10 (the polynomials
// reach about 10 at r = 1): a few hundred ulps of 1 at most.
constexpr double kTol = 512 * FLT_EPSILON;

// A_m by angle: r^|m|-free for |m| = 2, times r for |m| = 3, x or y for |m| = 1.
double armonico_polar(int m, double x, double y) {
  const double r = std::hypot(x, y), th = std::atan2(y, x);
  switch (m) {
    case -3: return r * std::sin(3 * th);
    case -2: return std::sin(2 * th);
    case -1: return y;
    case 1: return x;
    case 2: return std::cos(2 * th);
    case 3: return r * std::cos(3 * th);
  }
  return 0;
}

double polinomio(uint8_t tipo, uint32_t n, double r2) {
  return tipo == 1 ? polinomio_general_r2(n, static_cast<float>(r2)) : polinomio_general_r(n, static_cast<float>(r2));
}

TEST(CamposAutocalibracion, HarmonicsAreTheirPolarForms) {
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < 200; ++i) {
    const float x = u(g), y = u(g), s = 1.0f / (x * x + y * y);
    for (int m = -3; m <= 3; ++m) {
      if (m == 0) {
        EXPECT_EQ(armonico(0), nullptr);
        continue;
      }
      ASSERT_NE(armonico(m), nullptr);
      EXPECT_NEAR(armonico(m)(x, y, s), armonico_polar(m, x, y), kTol) << "m " << m;
    }
  }
}

TEST(CamposAutocalibracion, FieldsAreComplexProducts) {
  std::mt19937 g(11);
  std::uniform_real_distribution<float> u(-0.8f, 0.8f);
  for (uint8_t tipo : {1, 2})
    for (int i = 0; i < 50; ++i) {
      const float x = u(g), y = u(g), r2 = x * x + y * y;
      const std::complex<double> z(x, y);
      for (uint32_t j = 1; j <= 12; ++j) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(tipo) << " j " << j);
        const int m = orden_angular(j);
        const double P = polinomio(tipo, orden_polinomio(j), r2);
        const double v = P * armonico_polar(m, x, y);
        EXPECT_NEAR(valor_termino_autocal(tipo, j, x, y, r2), v, kTol);
        // Form 1: v z, and its quarter turn i v z.
        const std::complex<double> r1 = v * z, t1 = std::complex<double>(0, 1) * v * z;
        CampoAutocal a = campo_autocal_radial_1(tipo, j, x, y, r2), b = campo_autocal_tangencial_1(tipo, j, x, y, r2);
        EXPECT_NEAR(a.x, r1.real(), kTol);
        EXPECT_NEAR(a.y, r1.imag(), kTol);
        EXPECT_NEAR(b.x, t1.real(), kTol);
        EXPECT_NEAR(b.y, t1.imag(), kTol);
        // Form 2 (j >= 3): (a + i c) z with a = A(m) P, c = A(-m) P.
        std::complex<double> r2f = r1, t2f = t1;
        if (j >= 3) {
          const double fa = armonico_polar(m, x, y) * P, fc = armonico_polar(-m, x, y) * P;
          r2f = std::complex<double>(fa, m >= 0 ? -fc : fc) * z;
          t2f = std::complex<double>(m < 0 ? -fa : fa, fc) * z;
        }
        CampoAutocal c = campo_autocal_radial_2(tipo, j, x, y, r2), d = campo_autocal_tangencial_2(tipo, j, x, y, r2);
        EXPECT_NEAR(c.x, r2f.real(), kTol);
        EXPECT_NEAR(c.y, r2f.imag(), kTol);
        EXPECT_NEAR(d.x, t2f.real(), kTol);
        EXPECT_NEAR(d.y, t2f.imag(), kTol);
      }
    }
}

// Regression: a measurement exactly at the image centre made s = 1 / r^2
// infinite and every term with |m| >= 2 NaN, which then filled the normal
// equations. Every term and field is finite there and tends to 0.
TEST(CamposAutocalibracion, ImageCentreGivesFiniteTerms) {
  for (uint8_t tipo : {1, 2})
    for (uint32_t j = 1; j <= 12; ++j) {
      SCOPED_TRACE(::testing::Message() << "kind " << int(tipo) << " j " << j);
      EXPECT_TRUE(std::isfinite(valor_termino_autocal(tipo, j, 0.0f, 0.0f, 0.0f)));
      for (auto f : {campo_autocal_radial_1, campo_autocal_tangencial_1, campo_autocal_radial_2,
                     campo_autocal_tangencial_2}) {
        CampoAutocal c = f(tipo, j, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(c.x, 0.0f);
        EXPECT_EQ(c.y, 0.0f);
        // Close to the centre the fields are small, as the limit says.
        CampoAutocal cerca = f(tipo, j, 1e-4f, -2e-4f, 5e-8f);
        EXPECT_LT(std::hypot(cerca.x, cerca.y), 1e-2);
      }
    }
  for (int m : {-3, -2, 2, 3}) EXPECT_EQ(armonico(m)(0.0f, 0.0f, INFINITY), 0.0f);
}

TEST(CamposAutocalibracion, OtherRadialKindGivesNoTerm) {
  for (uint32_t j = 1; j <= 12; ++j) {
    EXPECT_EQ(valor_termino_autocal(0, j, 0.3f, 0.4f, 0.25f), 0.0f);
    EXPECT_EQ(valor_termino_autocal(3, j, 0.3f, 0.4f, 0.25f), 0.0f);
  }
}

TEST(CamposAutocalibracion, SumsOverAMask) {
  const float c[12] = {0.5f, -1, 2, 0.25f, -0.75f, 1.5f, 3, -2, 1, 0.1f, -0.3f, 0.7f};
  const float x = 0.31f, y = -0.52f, r2 = x * x + y * y;
  const uint32_t mascara = 0b101101010011;
  double v = 0, rx = 0, ry = 0, tx = 0, ty = 0;
  for (uint32_t j = 1; j <= 12; ++j)
    if (mascara & (1u << (j - 1))) {
      v += c[j - 1] * valor_termino_autocal(2, j, x, y, r2);
      CampoAutocal a = campo_autocal_radial_2(2, j, x, y, r2), b = campo_autocal_tangencial_2(2, j, x, y, r2);
      rx += c[j - 1] * a.x;
      ry += c[j - 1] * a.y;
      tx += c[j - 1] * b.x;
      ty += c[j - 1] * b.y;
    }
  EXPECT_NEAR(suma_correccion_general(2, mascara, c, x, y, r2), v, kTol * 10);
  CampoAutocal r = suma_campo_radial(2, mascara, c, x, y, r2), t = suma_campo_tangencial(2, mascara, c, x, y, r2);
  EXPECT_NEAR(r.x, rx, kTol * 10);
  EXPECT_NEAR(r.y, ry, kTol * 10);
  EXPECT_NEAR(t.x, tx, kTol * 10);
  EXPECT_NEAR(t.y, ty, kTol * 10);
}

}  // namespace
