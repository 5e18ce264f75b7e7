// Tests of the fixed polynomials of the self-calibration model: values at
// chosen points worked by hand from the model's table, the r forms against
// the r^2 forms at sqrt, and the orders outside the table.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "polinomios_autocalibracion.h"

namespace {

// Single-precision evaluation of polynomials with coefficients of a few units
// at t <= 1: a few ulps of the largest term.
constexpr float kTol = 64 * FLT_EPSILON;

TEST(PolinomiosAutocalibracion, ValuesWorkedByHand) {
  struct Caso {
    const char* que;
    float (*f)(uint32_t, float);
    uint32_t orden;
    float t, esperado;
  } casos[] = {
      {"b1 r2", polinomio_radial_r2, 1, 0.3f, 1.0f},
      {"b2 r2 = 2t - 1", polinomio_radial_r2, 2, 0.25f, -0.5f},
      {"b3 r2 at 0.5", polinomio_radial_r2, 3, 0.5f, 4.8f * 0.25f - 4.7f * 0.5f + 0.9f},
      {"b5 r2 at 1", polinomio_radial_r2, 5, 1.0f, 38.4f - 76.2f + 50.5f - 12.6f + 0.9f},
      {"b2 r = 3r - 2 at r = 0.5", polinomio_radial_r, 2, 0.25f, -0.5f},
      {"b4 r at r = 1", polinomio_radial_r, 4, 1.0f, 29.2f - 53.1f + 30.1f - 5.2f},
      {"P4 r2 = 2.5t - 1.5", polinomio_general_r2, 4, 0.2f, -1.0f},
      {"P6 r2 at 1", polinomio_general_r2, 6, 1.0f, 6.4f - 7.2f + 1.8f},
      {"P8 r at r = 0.5", polinomio_general_r, 8, 0.25f, 53.5f / 8 - 107.8f / 4 + 69.5f / 2 - 14.2f},
      {"P9 r at r = 1", polinomio_general_r, 9, 1.0f, 95.8f - 225.4f + 187.1f - 63.9f + 7.4f},
      {"b6 is not reached", polinomio_radial_r, 6, 0.5f, 0.0f},
      {"b0 is not a term", polinomio_radial_r2, 0, 0.5f, 0.0f},
      {"P10 is not a term", polinomio_general_r2, 10, 0.5f, 0.0f},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    EXPECT_NEAR(c.f(c.orden, c.t), c.esperado, kTol);
  }
}

TEST(PolinomiosAutocalibracion, PowerCoefficientsOfTheBasis) {
  for (uint8_t tipo : {1, 2})
    for (uint32_t k = 1; k <= 5; ++k)
      for (float r : {0.0f, 0.3f, 0.77f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(tipo) << " k " << k << " r " << r);
        const float t = tipo == 1 ? r * r : r;
        double suma = 0, p = 1;
        for (uint32_t i = 0; i < 5; ++i, p *= t) suma += coeficiente_base_radial(tipo, k, i) * p;
        const float valor = tipo == 1 ? polinomio_radial_r2(k, r * r) : polinomio_radial_r(k, r * r);
        EXPECT_NEAR(valor, suma, 256 * FLT_EPSILON);
      }
  EXPECT_EQ(coeficiente_base_radial(3, 2, 0), 0.0f);
  EXPECT_EQ(coeficiente_base_radial(1, 2, 2), 0.0f);  // beyond the degree
}

}  // namespace
