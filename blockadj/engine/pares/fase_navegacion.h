// Phase 11 of a run: after the way back to the user's system, the navigation
// order of the listings, the strips and the candidate stereo pairs of the
// pair files and pair lists, and the control points' model points.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// The output options ask for pair files (Vexo, PAT-B model) or Image Master pair lists or pair files.
bool pide_pares(const OpcionesSalida* o);

// Phase 11 (Part of the result stage): fills e.pares and the listing order of
// the reports. Out-of-memory exit only.
Fin fase_navegacion_y_pares(EstadoAjuste& e);

}  // namespace blockadj
