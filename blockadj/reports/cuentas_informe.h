// The counts the text and HTML reports print alike: the statistics lines
// (which appear, with which value, and the differences to the totals) and
// the multiplicity histogram of the computed points.
#pragma once
#include <cstdint>

#include "estado_modelo.h"

namespace blockadj {

struct LineasCuentas {
  // Lines 0..7: photographs, points, control points, image observations, GPS
  // sets, GPS observations, INS sets, INS observations.
  uint32_t valor[8];
  bool presente[8];
  // The seven counts that differ from their totals: totals minus computed (0, never wrapped).
  uint32_t faltan[7];
  bool difiere[7];
  bool alguna_difiere;
};
LineasCuentas lineas_cuentas(const CuentasAjuste* calculadas, uint32_t obs_imagen, const CuentasAjuste* totales);

// Points by their number of photographs: bin k (0..19) for k photographs,
// bin 20 for 20 or more; the last row shown: 19 when bin 20 is not empty,
// else the highest non-empty bin 1..19 (0 when all are empty).
struct Multiplicidad {
  uint32_t bins[21];
  uint32_t ultima;
};
Multiplicidad multiplicidad(const uint32_t* prefijo_rayos, uint32_t n);

}  // namespace blockadj
