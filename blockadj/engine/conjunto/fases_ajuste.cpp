// Phase chains of the joint adjustment (fases_ajuste.h).
#include "conjunto/fases_ajuste.h"

#include <cfloat>

namespace blockadj {

// Builds the phase chain for the estimator type and computes each phase's iteration limit. Records
// are filled in ascending order because each one is linked from its predecessor, and the last
// keeps a null link. Robust phases share the caller's estimator record by pointer, so it must
// outlive them; its absence marks least squares in maximo_iteraciones.
void inicializa_fases_ajuste(FaseAjuste f[4], OpcionesEstimador* estimador) {
  for (int i = 0; i < 4; ++i) f[i] = FaseAjuste{};
  auto pon = [&](int i, float umbral, uint8_t est, uint8_t periodo, uint8_t prueba, bool robusta) {
    f[i] = FaseAjuste{umbral, est, periodo, prueba, robusta ? estimador : nullptr, nullptr};
    if (i > 0) f[i - 1].siguiente = &f[i];
  };
  uint8_t tipo = estimador->tipo;
  if (tipo == 0) {
    pon(0, 0.002f, 0, 1, kPruebaMinimosCuadrados, false);
  } else if (tipo <= 2) {
    pon(0, FLT_MAX, 1, 0, kPruebaMinimosCuadrados, false);
    pon(1, 0.00036f, 1, 0, kPruebaParImpar, true);
    pon(2, 0.00036f, 1, 0, kPruebaParImpar, true);
  } else {
    pon(0, FLT_MAX, 0, 1, kPruebaMinimosCuadrados, false);
    pon(1, 0.015f, 0, 1, kPruebaMinimosCuadrados, true);
    pon(2, 0.0005f, 0, 0, kPruebaParImpar, true);
    pon(3, 0.0009f, 0, 1, kPruebaParImpar, true);
  }
}

uint32_t maximo_iteraciones(const FaseAjuste& f, uint32_t I, uint32_t obs_imagen, uint32_t fotos_con_obs) {
  if (f.estimador == nullptr) return I + 20;
  if (f.periodo >= 1 && f.periodo <= 4) {
    // 6000 observations in 50 photographs give r = 120 and m = 10 + 95 / 11 = 18, so period 1
    // allows I + 23. No photographs gives r = 0.
    uint32_t r = fotos_con_obs ? obs_imagen / fotos_con_obs : 0;
    uint32_t m = r <= 25 ? 10 : r >= 200 ? 26 : 10 + (r - 25) / 11;
    return I + 5 + f.periodo * m;
  }
  return I + 80;
}

}  // namespace blockadj
