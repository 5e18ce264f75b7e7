// Operations on the radial distortion coefficients (see the header).
#include "coeficientes_autocalibracion.h"

#include "polinomios_autocalibracion.h"

namespace {

float curva(uint8_t tipo, uint32_t mascara, const float c[5], float t) {
  // The sum takes the squared radius for both kinds, hence t * t; the factor t turns the relative
  // correction into a displacement.
  return t * suma_correccion_radial(tipo, mascara, c, t * t);
}

// The grid search and its refinement; signo +1 finds the maximum, -1 the minimum.
float busca_extremo(uint8_t tipo, uint32_t mascara, const float c[5], float signo, float* t_extremo) {
  // The search starts from h(0) = 0 and needs a strict gain, so a curve that is negative at every
  // tried t has its maximum 0 reported at t = 0.
  float mejor_t = 0.0f, mejor = 0.0f;
  auto prueba = [&](float t) {
    const float h = curva(tipo, mascara, c, t);
    if (signo * h > signo * mejor) {
      mejor = h;
      mejor_t = t;
      return true;
    }
    return false;
  };
  // 0.95 is not on the grid: the last coarse point before the rim is 0.90.
  for (int i = 1; i <= 18; ++i) prueba(0.05f * static_cast<float>(i));
  prueba(1.0f);
  if (mejor_t != 0.0f && mejor_t != 1.0f) {
    float paso = 0.05f * 0.6f;
    for (int i = 0; i < 8; ++i) {
      const float t = mejor_t;
      // The upper side is tried only when the lower one brings no gain. The last of the eight
      // steps is about 0.0014.
      if (!prueba(t - paso)) prueba(t + paso);
      paso *= 0.6f;
    }
  }
  *t_extremo = mejor_t;
  return mejor;
}

}  // namespace

float suma_correccion_radial(uint8_t tipo, uint32_t mascara, const float c[5], float t) {
  if (tipo != 1 && tipo != 2) return 0.0f;
  float s = 0.0f;
  for (uint32_t k = 1; k <= 5; ++k)
    if (mascara & (1u << (k - 1))) s += c[k - 1] * (tipo == 1 ? polinomio_radial_r2(k, t) : polinomio_radial_r(k, t));
  return s;
}

void convierte_base_a_potencias(uint8_t tipo, const float base[5], float potencias[5]) {
  for (uint32_t i = 0; i < 5; ++i) {
    float a = 0.0f;
    // Each output is written while base is still being read, so the two arrays must not be the
    // same.
    for (uint32_t k = 1; k <= 5; ++k) a += base[k - 1] * coeficiente_base_radial(tipo, k, i);
    potencias[i] = a;  // the table gives 0 for another kind
  }
}

void convierte_potencias_a_base(uint8_t tipo, float base[5], const float potencias[5]) {
  if (tipo != 1 && tipo != 2) return;
  float resto[5];
  for (int i = 0; i < 5; ++i) resto[i] = potencias[i];
  for (uint32_t k = 5; k >= 1; --k) {
    if (k == 5 && resto[4] == 0.0f) {
      base[4] = 0.0f;
      continue;
    }
    // Once the higher terms are subtracted, only b_k still contributes to the power k - 1, so one
    // division gives its coefficient. The order from 5 down to 1 is therefore essential.
    const float b = resto[k - 1] / coeficiente_base_radial(tipo, k, k - 1);
    base[k - 1] = b;
    for (uint32_t i = 0; i + 1 < k; ++i) resto[i] -= b * coeficiente_base_radial(tipo, k, i);
  }
}

float busca_maximo_curva(uint8_t tipo, uint32_t mascara, const float c[5], float* t) {
  return busca_extremo(tipo, mascara, c, 1.0f, t);
}

float busca_minimo_curva(uint8_t tipo, uint32_t mascara, const float c[5], float* t) {
  return busca_extremo(tipo, mascara, c, -1.0f, t);
}
