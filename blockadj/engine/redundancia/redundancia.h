// Redundancy numbers and cofactor blocks: for an observation component with
// weighted design row d, r = 1 - d Q d^T (Q the cofactors of the unknowns the
// row touches), stored as the redundancy term sqrt(r), or 1e-5 for r at or
// below 1e-10; the group sums of r (photo coordinates, control, GPS, INS) are
// accumulated in double. The cofactor blocks come from the solver's selected
// inverse: S(i, i) (inversa_diagonal), S(j, i) (the coupling blocks), N(i)
// (the navigation link blocks), A(i) (the self-calibration rows), Q_nav,
// Q_auto; the point blocks follow by the point elimination.
#pragma once
#include <cstdint>

#include "estado_ajuste.h"

namespace blockadj {

// The selected inverse of the current factorisation, unless it is current:
// the pivot inverses are copied into inversa_diagonal (allocated on first use)
// and the inverse runs on the copy; then the GPS parameter cofactors are read
// off Q_nav and the INS group blocks copied from it. Returns the solver's
// status (kSolverBien, -1 abort, -2 no memory, other: the inverse failed).
int32_t inversa_seleccionada(EstadoAjuste& e);

// Photograph-point blocks P_o, self-calibration point blocks X_p and point
// cofactors S_pp (allocated on first use). false when memory ran out.
bool bloques_cofactor_puntos(EstadoAjuste& e);

// Redundancy terms and group sums from the weighted rows and the blocks
// above: photo coordinates; then control, GPS and INS unless solo_fotos.
void calcula_redundancias(EstadoAjuste& e, bool solo_fotos, double sumas[4]);

// The stage after an update of a studentising phase: inverse, blocks, terms
// of every group into it.redundancias. Same results as inversa_seleccionada,
// and -2 when the blocks could not be allocated.
int32_t etapa_redundancia(EstadoAjuste& e);

}  // namespace blockadj
