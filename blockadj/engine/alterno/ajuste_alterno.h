// The split adjustment (phase 7 of a run): alternating least squares before
// the joint adjustment. Even iterations resect every photograph from its image
// rows and its GPS/INS rows (points and set parameters held); odd iterations
// intersect every point from its image rows and control, and estimate the
// GPS shift and drift and the INS mounting and drift of every parameter
// group (photographs held). Every block is at most 6 x 6 and is inverted on
// its own. It also forms the first GPS/INS parameter values and image-axis
// codes, the run's axis-turn flag, and converts the attitudes of INS type-0
// sets.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Phase 7. Exits: user abort ("aj_alterno"), out of memory, and the
// adjustment error (status 11) on a singular photograph or INS group block, a
// non-finite point inverse or a non-finite objective.
Fin fase_ajuste_alterno(EstadoAjuste& e);

// The approximate GPS/INS parameters of the sets that did not take them from
// the approximate values, the axis codes, the axis-turn rule and the type-0
// conversion (also used on entry in the continuation case). A member set
// whose group's representative has values takes the representative's; a
// drift whose time sums vanish (one distinct time) is left 0.
Fin aproximaciones_gpsins(EstadoAjuste& e);

// The convergence test of the split adjustment for the parity of `it`:
// objective above the same parity's value two iterations earlier -> 1; else
// 0.01 objective > |P - objective|.
uint32_t prueba_alterna(float objetivo, float anterior);

}  // namespace blockadj
