// The phases of the joint adjustment: the chain of least-squares and robust
// phases chosen by the estimator type, and the iteration maximum a phase gets
// when it begins.
#pragma once
#include <cstdint>

#include "blockadj.h"

namespace blockadj {

// One phase. The largest finite float as threshold: converged at its first test.
struct FaseAjuste {
  float umbral = 0;
  uint8_t estudentiza = 0;   // 1: redundancy stage after each update; studentised reweighting
  uint8_t periodo = 0;       // 0: factorise at the phase's first iteration only; k: every k in-phase iterations
  uint8_t prueba = 0;        // 1: least-squares test; 2: odd/even test
  OpcionesEstimador* estimador = nullptr;  // null: least squares (no reweighting, no group factors)
  FaseAjuste* siguiente = nullptr;
};

inline constexpr uint8_t kPruebaMinimosCuadrados = 1;
inline constexpr uint8_t kPruebaParImpar = 2;

// Fills the four records for estimador->tipo (records the chain does not use
// are cleared):
//   0:     0.002 LS, period 1
//   1, 2:  FLT_MAX LS studentised, period 0; then twice 0.00036 odd/even studentised, period 0, robust
//   >= 3:  FLT_MAX LS period 1; 0.015 LS robust period 1; 0.0005 odd/even robust period 0;
//          0.0009 odd/even robust period 1
// `estimador` is the run's private copy of the host's settings.
void inicializa_fases_ajuste(FaseAjuste f[4], OpcionesEstimador* estimador);

// Iteration maximum of a phase entered at total iteration I: least squares
// I + 20; robust with period k in 1..4: I + 5 + k m, m from
// r = floor(image observations / photographs with observations) (10 for
// r <= 25, 26 for r >= 200, else 10 + floor((r - 25) / 11)); robust with period
// 0 or above 4: I + 80.
uint32_t maximo_iteraciones(const FaseAjuste& f, uint32_t I, uint32_t obs_imagen, uint32_t fotos_con_obs);

}  // namespace blockadj
