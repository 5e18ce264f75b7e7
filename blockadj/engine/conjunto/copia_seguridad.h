// The safety copy of the last robust phase: the state to fall back on when a
// later iteration diverges or meets a singular system. It holds the
// photographs, points, GPS/INS sets, self-calibration values and principal
// distances, and per observation group the misclosures, redundancy terms,
// normalised residuals and weights, with the objective, the group sums and
// the group redundancies.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Takes the copy from the run's memory list; when any block cannot be had,
// the blocks taken for it are released again and the run goes on without a
// copy (false).
bool toma_copia_seguridad(EstadoAjuste& e);

// Puts the copied state back (the copy must exist).
void restaura_copia_seguridad(EstadoAjuste& e);

}  // namespace blockadj
