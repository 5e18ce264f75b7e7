// A-priori standard deviations and relative weights (pesos_apriori.h).
#include "preparacion/pesos_apriori.h"

#include <bit>
#include <cmath>

namespace blockadj {
namespace {

// Minus 0.02 degree in radians, as the float of these bits (the nearest float
// to the decimal -0.000349066 differs in the last five bits).
constexpr float kInsAutomatico = std::bit_cast<float>(0xB9B702D3u);

void escala(float* tabla, uint32_t n, uint32_t paso, uint32_t prueba, uint32_t primero, uint32_t cuantos,
            float entrada) {
  // Only a negative entry, the mark of an automatic value, scales the table; a positive or NaN
  // entry leaves it as it is. The table is changed in place, so a second call would scale it
  // again.
  if (!(entrada < 0.0f) || tabla == nullptr) return;
  float f = std::fabs(entrada);
  for (uint32_t i = 0; i < n; ++i) {
    float* t = tabla + size_t{i} * paso;
    // One value decides for the whole group: a first value of 1.0 also leaves the second unscaled.
    if (t[prueba] == 1.0f) continue;
    for (uint32_t j = primero; j < primero + cuantos; ++j) t[j] *= f;
  }
}

}  // namespace

void sigmas_automaticos(SigmasApriori* s, float sigma_foto, float Q) {
  // The order matters, as each rule reads results of those above. With sigma_foto 0.01 and Q 1000
  // this gives -15, which then passes to control altimetry and both GPS entries if they are also
  // -1.
  if (s->apoyo_planimetrico == -1.0f) s->apoyo_planimetrico = -1.5f * sigma_foto * Q;
  if (s->apoyo_altimetrico == -1.0f) s->apoyo_altimetrico = -std::fabs(s->apoyo_planimetrico);
  if (s->gps_planimetrico == -1.0f) s->gps_planimetrico = -std::fabs(s->apoyo_planimetrico);
  if (s->gps_altimetrico == -1.0f) s->gps_altimetrico = -std::fabs(s->gps_planimetrico);
  if (s->ins_omega_phi == -1.0f) s->ins_omega_phi = kInsAutomatico;
  if (s->ins_kappa == -1.0f) s->ins_kappa = -1.7f * std::fabs(s->ins_omega_phi);
}

void escala_tablas_precision(const SigmasApriori& s, float* apoyo, uint32_t n_apoyo, float* gps, uint32_t n_gps) {
  escala(apoyo, n_apoyo, 3, 0, 0, 2, s.apoyo_planimetrico);
  escala(apoyo, n_apoyo, 3, 2, 2, 1, s.apoyo_altimetrico);
  escala(gps, n_gps, 6, 0, 0, 2, s.gps_planimetrico);
  escala(gps, n_gps, 6, 2, 2, 1, s.gps_altimetrico);
  escala(gps, n_gps, 6, 3, 3, 2, s.ins_omega_phi);
  escala(gps, n_gps, 6, 5, 5, 1, s.ins_kappa);
}

PesosRelativos pesos_relativos(const SigmasApriori& s, float sigma_foto) {
  // For an automatic entry the scaling cancels out: a reciprocal sigma of 20 times 0.1 is 2, and
  // sigma_foto / 0.1 * 2 equals sigma_foto / 0.05.
  return {sigma_foto / std::fabs(s.apoyo_planimetrico), sigma_foto / std::fabs(s.apoyo_altimetrico),
          sigma_foto / std::fabs(s.gps_planimetrico),   sigma_foto / std::fabs(s.gps_altimetrico),
          sigma_foto / std::fabs(s.ins_omega_phi),      sigma_foto / std::fabs(s.ins_kappa)};
}

}  // namespace blockadj
