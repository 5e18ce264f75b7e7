// The joint adjustment (phase 8 of a run): the solver structure, the chain of
// least-squares and robust phases, the iteration loop (observation equations,
// objective, convergence and odd/even tests, phase switches, safety copy,
// robust reweighting, undo, weight floors, normal equations, solution and
// update, redundancy stage) and the end of the iterations (final selected
// inverse and point cofactor blocks). Run mode 2 skips it; run mode 3 leaves
// after the first objective; run mode 4 after the first solution, with the
// corrections not applied.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Phase 8. Exits: user abort ("aj_bloque", "invierte_1", "invierte_2",
// "invierte_final"), out of memory, unknown solver error (-10), and the
// adjustment error (status 11, see error_de_ajuste) when a singular system or
// a diverging objective has no safety copy to fall back on.
Fin fase_ajuste_conjunto(EstadoAjuste& e);

// The adjustment-error exit of the split and the joint adjustment: status 11,
// the reduced text report "<base>.inf" (warnings of the run record; the likely
// wrong control points when the camera check is at most 1 and there are
// control points), message 21, and message 23 after it when con_mensaje_23
// and the camera check is at most 1.
Fin error_de_ajuste(EstadoAjuste& e, bool con_mensaje_23);

}  // namespace blockadj
