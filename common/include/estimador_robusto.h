// Robust estimator groups: the densities and weight functions of the
// standardised residual and the normalising factor of each observation group.
// Prepared once per run by the adjustment set-up; the joint adjustment calls
// the weight functions and scales the group sums of its objective by the factor.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

struct GrupoEstimador;
typedef float (*FuncionDensidad)(float x);
typedef float (*FuncionPeso)(float x, GrupoEstimador* g);

// One observation group (48 bytes, inside the host's estimator settings).
struct GrupoEstimador {
  uint8_t tipo_densidad;  // 1 = densidad_ajustada; any other value = densidad_normal
  uint8_t tipo_peso;      // 4 = peso_robusto; any other value = peso_unidad; 0 = factor 1, no integration
  uint8_t reservado0[14];
  FuncionDensidad densidad;  // set by prepara_grupo_estimador
  FuncionPeso peso;          // set by prepara_grupo_estimador; g is passed through, never read
  uint8_t reservado1[8];
  float factor;              // normalising factor of the group's objective sum
  uint8_t reservado2[4];
};
static_assert(sizeof(GrupoEstimador) == 48);
static_assert(offsetof(GrupoEstimador, densidad) == 16);
static_assert(offsetof(GrupoEstimador, peso) == 24);
static_assert(offsetof(GrupoEstimador, factor) == 40);

// Sets both function pointers from the kinds and computes the factor: 1.0 for
// weight kind 0; otherwise 50 / sum over x = 0.01, 0.03, ... 4.09 (205 float
// steps) of density(x) * (weight(x) * x)^2, times 0.91 for the robust weight.
// About 1.078 (fitted/robust), 1.245 (fitted/unit), 1.739 (normal/robust),
// 2.0015 (normal/unit). All single precision, in a fixed operation order.
void prepara_grupo_estimador(GrupoEstimador* g);

// Fitted density of |x| (three pieces, depends on |x| only). NaN gives NaN.
float densidad_ajustada(float x);
// Standard normal density: expf(x * -0.5 * x) * 0.39894226.
float densidad_normal(float x);
// Robust weight of |x|: eight pieces that do not join exactly at 1.98 and 3.36
// (kept: the breakpoints decide). NaN gives NaN. g is not read.
float peso_robusto(float x, GrupoEstimador* g);
// Unit weight: 1.0 for every x.
float peso_unidad(float x, GrupoEstimador* g);

}  // extern "C"
