// The adjustment set-up (phase 6 of a run): image scales, automatic a-priori
// sigmas and relative weights, output precision, unknown and observation
// counts, the GPS datum group, the datum elements, every array of the
// adjustment (DatosAjuste, datos_ajuste.h), the numbering of the navigation
// border, the initial weights and the robust-estimator groups of the run's
// private copy of the estimator settings.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Phase 6. Only the out-of-memory exit.
Fin fase_preparacion(EstadoAjuste& e);

// Signed redundancy of the adjustment: observations minus unknowns.
inline int64_t redundancia(const DatosAjuste& a) { return int64_t{a.nObservaciones} - int64_t{a.nIncognitas}; }

}  // namespace blockadj
