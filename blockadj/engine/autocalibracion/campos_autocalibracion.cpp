// The general self-calibration terms and their vector fields (see the header).
#include "campos_autocalibracion.h"

#include <limits>

#include "armonicos_autocalibracion.h"
#include "polinomios_autocalibracion.h"

namespace {

// Terms come in pairs m and -m, the positive order at odd j, and both share one polynomial order:
// j = 11 and 12 have m = 3 and -3 with n = 2. Entry j - 1 belongs to term j, so j must be checked
// before indexing.
constexpr int32_t kOrdenAngular[12] = {1, -1, 1, -1, 2, -2, 1, -1, 2, -2, 3, -3};
constexpr uint32_t kOrdenPolinomio[12] = {2, 2, 4, 4, 1, 1, 6, 6, 3, 3, 2, 2};

float polinomio(uint8_t tipo, uint32_t n, float r2) {
  if (tipo == 1) return polinomio_general_r2(n, r2);
  if (tipo == 2) return polinomio_general_r(n, r2);
  return 0.0f;
}

// A(m) with A(1) = x and A(-1) = y, s = 1 / r2 for the others.
float angular(int32_t m, float x, float y, float r2) {
  if (m == 1) return x;
  if (m == -1) return y;
  FuncionArmonico a = armonico(m);
  // At the centre r2 is 0 and s becomes infinite, which the harmonics of |m| >= 2 take as the
  // signal to return 0 instead of NaN.
  const float s = r2 > 0.0f ? 1.0f / r2 : std::numeric_limits<float>::infinity();
  return a ? a(x, y, s) : 0.0f;
}

CampoAutocal producto_complejo(float a, float c, float x, float y) { return {a * x - c * y, c * x + a * y}; }

// The form-2 factors a and c of term j (j >= 3).
void factores_forma_2(uint8_t tipo, uint32_t j, float x, float y, float r2, float* a, float* c) {
  // There is no range check here: both callers let only j = 3..12 through, and any other j would
  // read outside the tables.
  const int32_t m = kOrdenAngular[j - 1];
  const float P = polinomio(tipo, kOrdenPolinomio[j - 1], r2);
  *a = angular(m, x, y, r2) * P;
  *c = angular(-m, x, y, r2) * P;
}

}  // namespace

int32_t orden_angular(uint32_t j) { return j >= 1 && j <= 12 ? kOrdenAngular[j - 1] : 0; }
uint32_t orden_polinomio(uint32_t j) { return j >= 1 && j <= 12 ? kOrdenPolinomio[j - 1] : 0; }

float valor_termino_autocal(uint8_t tipo, uint32_t j, float x, float y, float r2) {
  // This check also covers the form-1 fields, and the form-2 fields for j = 0, which pass j on
  // unchecked and get a zero field.
  if (j < 1 || j > 12) return 0.0f;
  return polinomio(tipo, kOrdenPolinomio[j - 1], r2) * angular(kOrdenAngular[j - 1], x, y, r2);
}

CampoAutocal campo_autocal_radial_1(uint8_t tipo, uint32_t j, float x, float y, float r2) {
  const float v = valor_termino_autocal(tipo, j, x, y, r2);
  return {v * x, v * y};
}

CampoAutocal campo_autocal_tangencial_1(uint8_t tipo, uint32_t j, float x, float y, float r2) {
  const float v = valor_termino_autocal(tipo, j, x, y, r2);
  return {-v * y, v * x};
}

CampoAutocal campo_autocal_radial_2(uint8_t tipo, uint32_t j, float x, float y, float r2) {
  if (j < 3) return campo_autocal_radial_1(tipo, j, x, y, r2);
  if (j > 12) return {0.0f, 0.0f};
  float a, c;
  factores_forma_2(tipo, j, x, y, r2, &a, &c);
  // For j = 3 (m = 1), a = x P and c = y P, so the sign change gives (x - i y)(x + i y) P = (r2 P,
  // 0). For j = 4 (m = -1), a = y P and c = x P give (0, r2 P) without it.
  if (kOrdenAngular[j - 1] >= 0) c = -c;
  return producto_complejo(a, c, x, y);
}

CampoAutocal campo_autocal_tangencial_2(uint8_t tipo, uint32_t j, float x, float y, float r2) {
  if (j < 3) return campo_autocal_tangencial_1(tipo, j, x, y, r2);
  if (j > 12) return {0.0f, 0.0f};
  float a, c;
  factores_forma_2(tipo, j, x, y, r2, &a, &c);
  // For j = 3 the product is (x + i y)^2 P = (x^2 - y^2, 2 x y) P. For j = 4 the negated a gives
  // (-2 x y, x^2 - y^2) P, the same field turned by a right angle.
  if (kOrdenAngular[j - 1] < 0) a = -a;
  return producto_complejo(a, c, x, y);
}

float suma_correccion_general(uint8_t tipo, uint32_t mascara, const float coeficientes[12], float x, float y,
                              float r2) {
  float s = 0.0f;
  // The coefficients are indexed by term, not packed: mask 5 adds terms 1 and 3 with
  // coeficientes[0] and coeficientes[2].
  for (uint32_t j = 1; j <= 12; ++j)
    if (mascara & (1u << (j - 1))) s += coeficientes[j - 1] * valor_termino_autocal(tipo, j, x, y, r2);
  return s;
}

namespace {

// Sum of the masked terms' fields, each times its coefficient (the radial and
// the tangential sums differ only in the field of a term).
template <class Campo>
CampoAutocal suma_campo(Campo campo, uint8_t tipo, uint32_t mascara, const float coeficientes[12], float x, float y,
                        float r2) {
  CampoAutocal s{0.0f, 0.0f};
  for (uint32_t j = 1; j <= 12; ++j)
    if (mascara & (1u << (j - 1))) {
      CampoAutocal f = campo(tipo, j, x, y, r2);
      s.x += coeficientes[j - 1] * f.x;
      s.y += coeficientes[j - 1] * f.y;
    }
  return s;
}

}  // namespace

CampoAutocal suma_campo_radial(uint8_t tipo, uint32_t mascara, const float coeficientes[12], float x, float y,
                               float r2) {
  return suma_campo(campo_autocal_radial_2, tipo, mascara, coeficientes, x, y, r2);
}

CampoAutocal suma_campo_tangencial(uint8_t tipo, uint32_t mascara, const float coeficientes[12], float x, float y,
                                   float r2) {
  return suma_campo(campo_autocal_tangencial_2, tipo, mascara, coeficientes, x, y, r2);
}
