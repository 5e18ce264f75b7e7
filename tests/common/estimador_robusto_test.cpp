// Robust estimator: documented values, the closed-form definitions evaluated
// independently in double, and the group factors against a double quadrature.
#include "estimador_robusto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// glibc's expf/powf may differ from other runtimes by an ulp or two.
constexpr float kUlps = 4;
float ulp(float v) { return std::nextafter(std::fabs(v), INFINITY) - std::fabs(v); }

// The definitions, written again in double from their formulas.
double peso_def(double x) {
  const double a = std::fabs(x);
  if (a < 0.52) return (0.52 - a) * 0.2 + 1.4763923;
  if (a <= 0.76) return 1.5 - std::pow(a, 5) * 0.62092125;
  auto poli = [](double c0, double c1, double c2, double t) { return c0 + c1 * t + c2 * t * t; };
  if (a <= 1) return poli(1.3425637, -0.77, 0.48, a - 0.76);
  if (a <= 1.98) return poli(1.1854118, -0.36, 0.009, a - 1);
  if (a <= 3.36) return poli(0.8316946, -0.32, 0.01, a - 1.98);
  if (a <= 3.8) return poli(0.4186994, -0.247, 0.03, a - 3.36);
  if (a <= 7.2) return std::pow(a, (a - 3.8) * 0.021 - 3.4) * 29.560656;
  return 2.1461601 / (a * a);
}
double densidad_ajustada_def(double x) {
  const double a = std::fabs(x);
  if (a < 0.2) return 1.086551 / (1 + 1.944771 * a * a);
  if (a >= 3) return std::pow(a * a - 4.361205 * a + 4.804955, -1.4) * (0.008647 * a - 0.020775);
  const double e = std::exp(0.10387 * a * a * a - 0.41873 * a * a - 1.12418 * a - 0.00071 * a * a * a * a);
  return e * (1.1270994 + 0.83963484 * a - 0.31241927 * a * a + 0.0028473753 * a * a * a);
}
double densidad_normal_def(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2 * M_PI); }

TEST(EstimadorRobusto, DocumentedValues) {
  struct Caso { const char* que; float (*f)(float); float x, esperado; };
  auto peso = [](float x) { return peso_robusto(x, nullptr); };
  const Caso casos[] = {
      {"peso", peso, 0.0f, 1.5803922f},   {"peso", peso, 0.52f, 1.4763923f}, {"peso", peso, 0.76f, 1.3425638f},
      {"peso", peso, 1.0f, 1.1854117f},   {"peso", peso, 10.0f, 0.0214616f}, {"peso", peso, -10.0f, 0.0214616f},
      {"ajustada", densidad_ajustada, 0.0f, 1.086551f},  {"ajustada", densidad_ajustada, 0.2f, 1.0081296f},
      {"ajustada", densidad_ajustada, 3.0f, 0.0081613f}, {"ajustada", densidad_ajustada, -3.0f, 0.0081613f},
      {"normal", densidad_normal, 0.0f, 0.39894226f},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.que << "(" << c.x << ")");
    // The documented values carry 7-8 digits: allow that rounding plus a few ulps.
    EXPECT_NEAR(c.f(c.x), c.esperado, kUlps * ulp(c.esperado) + 5e-8f);
  }
  EXPECT_TRUE(std::isnan(peso_robusto(NAN, nullptr)));
  EXPECT_TRUE(std::isnan(densidad_ajustada(NAN)));
  EXPECT_EQ(peso_unidad(NAN, nullptr), 1.0f);
  EXPECT_EQ(peso_unidad(123.0f, nullptr), 1.0f);
}

TEST(EstimadorRobusto, MatchesClosedFormsAndKeepsItsSteps) {
  // Relative agreement of single-precision pieces with the double formulas.
  constexpr double kRel = 2e-6;
  for (float x = -9.0f; x <= 9.0f; x += 0.0173f) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(peso_robusto(x, nullptr), peso_def(x), kRel * peso_def(x));
    // The tail (|x| >= 3) subtracts nearly equal terms twice (in the base of the
    // power and in its linear factor): single precision keeps about 5 digits there.
    const double rel = std::fabs(x) >= 3 ? 2e-5 : kRel;
    EXPECT_NEAR(densidad_ajustada(x), densidad_ajustada_def(x), rel * densidad_ajustada_def(x) + 1e-12);
    EXPECT_NEAR(densidad_normal(x), densidad_normal_def(x), kRel * densidad_normal_def(x) + 1e-30);
  }
  // The pieces do not join at 1.98 and 3.36: the breakpoint belongs to the left piece.
  struct Salto { float en, izquierda, derecha; };
  for (const Salto& s : {Salto{1.98f, 0.8412554f, 0.8316946f}, Salto{3.36f, 0.4091f, 0.4187f}}) {
    SCOPED_TRACE(s.en);
    EXPECT_NEAR(peso_robusto(s.en, nullptr), s.izquierda, 1e-4f);
    EXPECT_NEAR(peso_robusto(std::nextafter(s.en, 10.0f), nullptr), s.derecha, 1e-4f);
  }
}

TEST(EstimadorRobusto, GroupFactors) {
  struct Caso { uint8_t densidad, peso; float documentado; };
  const Caso casos[] = {{1, 4, 1.077982f}, {1, 1, 1.245414f}, {0, 4, 1.738718f}, {0, 3, 2.001545f},
                        {2, 2, 2.001545f}, {1, 0, 1.0f},      {0, 0, 1.0f}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << int(c.densidad) << "/" << int(c.peso));
    GrupoEstimador g;
    std::memset(&g, 0xAB, sizeof g);  // bytes the set-up must not depend on
    g.tipo_densidad = c.densidad;
    g.tipo_peso = c.peso;
    prepara_grupo_estimador(&g);
    EXPECT_EQ(g.densidad, c.densidad == 1 ? densidad_ajustada : densidad_normal);
    EXPECT_EQ(g.peso, c.peso == 4 ? peso_robusto : peso_unidad);
    EXPECT_NEAR(g.factor, c.documentado, 2e-6f);
    EXPECT_EQ(g.reservado2[0], 0xAB);
    if (c.peso == 0) continue;
    // Independent quadrature in double over the same 205 abscissae.
    double suma = 0;
    for (int i = 0; i < 205; ++i) {
      const double x = 0.01 + 0.02 * i;
      const double w = c.peso == 4 ? peso_def(x) : 1.0;
      const double d = c.densidad == 1 ? densidad_ajustada_def(x) : densidad_normal_def(x);
      suma += d * (w * x) * (w * x);
    }
    EXPECT_NEAR(g.factor, 50.0 / suma * (c.peso == 4 ? 0.91 : 1.0), 1e-4);
  }
}

}  // namespace
