// Tests of the operations on radial coefficients: basis <-> powers round trips
// and equal evaluation, and the curve extremes against a dense grid.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "coeficientes_autocalibracion.h"

namespace {

TEST(CoeficientesAutocalibracion, BasisAndPowersRoundTrip) {
  std::mt19937 g(3);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  for (uint8_t tipo : {1, 2})
    for (int caso = 0; caso < 50; ++caso) {
      float base[5], potencias[5], vuelta[5];
      for (float& b : base) b = u(g);
      if (caso == 0) base[4] = 0.0f;  // no b_5: its step is skipped
      convierte_base_a_potencias(tipo, base, potencias);
      convierte_potencias_a_base(tipo, vuelta, potencias);
      for (int k = 0; k < 5; ++k) EXPECT_NEAR(vuelta[k], base[k], 1e-4f) << "k " << k;
      // The two forms are the same curve: sum c_k b_k(t) = sum a_i t^i.
      for (float r : {0.0f, 0.25f, 0.6f, 0.9f, 1.0f}) {
        const float t = tipo == 1 ? r * r : r;
        double p = 0, ti = 1;
        for (int i = 0; i < 5; ++i, ti *= t) p += potencias[i] * ti;
        EXPECT_NEAR(suma_correccion_radial(tipo, 0x1F, base, r * r), p, 1e-3);
      }
    }
}

TEST(CoeficientesAutocalibracion, OtherKinds) {
  const float base[5] = {1, 2, 3, 4, 5};
  float potencias[5] = {9, 9, 9, 9, 9};
  convierte_base_a_potencias(0, base, potencias);
  for (float a : potencias) EXPECT_EQ(a, 0.0f);
  float intacta[5] = {7, 7, 7, 7, 7};
  convierte_potencias_a_base(3, intacta, base);
  for (float b : intacta) EXPECT_EQ(b, 7.0f);
  EXPECT_EQ(suma_correccion_radial(0, 0x1F, base, 0.5f), 0.0f);
}

TEST(CoeficientesAutocalibracion, MaskSelectsTerms) {
  const float c[5] = {1, 10, 100, 1000, 10000};
  // b_1 = 1 and b_2 = 2t - 1 of kind 1 at t = 0.5: 1 + 0.
  EXPECT_FLOAT_EQ(suma_correccion_radial(1, 0b00011, c, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(suma_correccion_radial(1, 0b00010, c, 1.0f), 10.0f);
}

// The search against the extreme of the same curve on 10^5 points, for
// extremes inside the coarse grid: the refinement ends with a step of
// 0.03 * 0.6^7, about 8e-4 in t. (Between 0.90 and the rim the search sees
// only t = 1 and refines nothing there.)
TEST(CoeficientesAutocalibracion, CurveExtremesMatchADenseGrid) {
  struct Caso {
    uint8_t tipo;
    uint32_t mascara;
    float c[5];
  } casos[] = {
      {1, 0b00110, {0, 0.8f, -0.5f, 0, 0}},    {2, 0b01011, {0.1f, -0.6f, 0, 0.2f, 0}},
      {1, 0b11111, {0.05f, 0.3f, -0.2f, 0.1f, -0.05f}}, {2, 0b00110, {0, 0.5f, 0.3f, 0, 0}},
      {1, 0b01100, {0, 0, 0.4f, 0.3f, 0}},     {1, 0b10110, {0, -0.3f, 0.2f, 0, 0.05f}},
  };
  int comparados = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(c.tipo) << " mask " << c.mascara);
    double mejor_max = 0, t_max = 0, mejor_min = 0, t_min = 0;
    for (int i = 0; i <= 100000; ++i) {
      const double t = i / 100000.0;
      const double h = t * suma_correccion_radial(c.tipo, c.mascara, c.c, static_cast<float>(t * t));
      if (h > mejor_max) mejor_max = h, t_max = t;
      if (h < mejor_min) mejor_min = h, t_min = t;
    }
    float t;
    const float vmax = busca_maximo_curva(c.tipo, c.mascara, c.c, &t);
    if (t_max >= 0.05 && t_max <= 0.9) {
      ++comparados;
      EXPECT_NEAR(t, t_max, 2e-3);
      EXPECT_NEAR(vmax, mejor_max, 1e-4);
    }
    const float vmin = busca_minimo_curva(c.tipo, c.mascara, c.c, &t);
    if (t_min >= 0.05 && t_min <= 0.9) {
      ++comparados;
      EXPECT_NEAR(t, t_min, 2e-3);
      EXPECT_NEAR(vmin, mejor_min, 1e-4);
    }
  }
  EXPECT_GE(comparados, 6);
}

TEST(CoeficientesAutocalibracion, CurveNegativeEverywhereHasItsMaximumAtZero) {
  const float c[5] = {-1, 0, 0, 0, 0};
  float t = -1;
  EXPECT_EQ(busca_maximo_curva(1, 1, c, &t), 0.0f);
  EXPECT_EQ(t, 0.0f);
  // Its minimum is at the rim, where no refinement runs.
  EXPECT_FLOAT_EQ(busca_minimo_curva(1, 1, c, &t), -1.0f);
  EXPECT_EQ(t, 1.0f);
}

}  // namespace
