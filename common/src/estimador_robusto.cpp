// Robust estimator densities, weights and the group factor (see
// estimador_robusto.h). Single precision throughout, each expression in the
// order of its defining formula, so every build gives the same factors.
#include "estimador_robusto.h"

#include <cmath>

extern "C" {

float densidad_normal(float x) { return std::exp(x * -0.5f * x) * 0.39894226f; }

float densidad_ajustada(float x) {
  const float a = std::fabs(x);
  const float q = a * a;
  if (a < 0.2f) return 1.086551f / (q * 1.944771f + 1.0f);
  if (a >= 3.0f) return std::pow(q - a * 4.361205f + 4.804955f, -1.4f) * (a * 0.008647f - 0.020775f);
  // e * (1.1270994 + 0.83963484 a - 0.31241927 a^2 + 0.0028473753 a^3),
  // e = exp(0.10387 a^3 - 0.41873 a^2 - 1.12418 a - 0.00071 a^4)
  const float e = std::exp(a * 0.10387f * q - (q * 0.41873f + a * 1.12418f) - q * 0.00071f * q);
  return e * a * 0.83963484f + e * 1.1270994f - e * q * 0.31241927f + a * 0.0028473753f * q * e;
}

float peso_robusto(float x, GrupoEstimador*) {
  const float a = std::fabs(x);
  // Written as "not above the breakpoint" so that a NaN takes the first piece.
  if (!(a >= 0.52f)) return (0.52f - a) * 0.2f + 1.4763923f;
  if (a <= 0.76f) {
    float a5 = a * a;
    a5 = a5 * a5;
    a5 = a5 * a;
    return 1.5f - a5 * 0.62092125f;
  }
  if (a <= 1.0f) {
    const float t = a - 0.76f;
    return 1.3425637f - 0.77f * t + 0.48f * t * t;
  }
  if (a <= 1.98f) {
    const float t = a - 1.0f;
    return 1.1854118f - 0.36f * t + 0.009f * t * t;
  }
  if (a <= 3.36f) {
    const float t = a - 1.98f;
    return 0.8316946f - 0.32f * t + 0.01f * t * t;
  }
  if (a <= 3.8f) {
    const float t = a - 3.36f;
    return 0.4186994f - 0.247f * t + 0.03f * t * t;
  }
  if (a <= 7.2f) return std::pow(a, (a - 3.8f) * 0.021f - 3.4f) * 29.560656f;
  return 2.1461601f / (a * a);
}

float peso_unidad(float, GrupoEstimador*) { return 1.0f; }

void prepara_grupo_estimador(GrupoEstimador* g) {
  g->densidad = g->tipo_densidad == 1 ? densidad_ajustada : densidad_normal;
  g->peso = g->tipo_peso == 4 ? peso_robusto : peso_unidad;
  if (g->tipo_peso == 0) {
    g->factor = 1.0f;
    return;
  }
  float factor = 0.0f;
  float x = 0.01f;
  do {
    float t = g->peso(x, g) * x;
    const float d = g->densidad(x);
    t = t * t;
    x = x + 0.02f;
    factor = factor + d * t;
  } while (x < 4.1f);
  factor = 50.0f / factor;
  g->factor = factor * (g->tipo_peso == 4 ? 0.91f : 1.0f);
}

}  // extern "C"
